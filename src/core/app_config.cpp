/*
 * Builds the run's settings from built-in defaults, environment variables and command-line
 * options, and reports the first wrong one as a text instead of exiting. One table of options
 * feeds the parser, the help text and the loop that applies values. That loop goes through the
 * table once, taking an option's environment variable before its command-line value, so the
 * command line wins. Both sources pass through the same checking function, which writes into the
 * settings being built. Web addresses that sit under the content server are adjusted last, when
 * the final content address is known.
 */
#include "core/app_config.h"

#include "platform/camera/camera.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// One row of the option table. The name has no leading dashes, because the parser, the environment
// variable name and the branches of apply() all start from this bare form.
struct Option {
    const char* name;
    const char* value_name;
    const char* help;
};

// A new row shows up in the parser and the help by itself, but it also needs a branch in apply():
// a name without one is accepted there and changes nothing. The row order is also the order in
// which values are checked, so it decides which of several errors is reported.
const Option OPTIONS[] = {
    {"content-url", "url", "Content server base address, ending in /."},
    {"probe-url", "url", "Address the connectivity monitor probes."},
    {"community-url", "url", "Community site address."},
    {"brand-url", "url", "Brand web site address."},
    {"analytics-url", "url", "Analytics endpoint; empty for none."},
    {"tracking-id", "id", "Analytics tracking id."},
    {"timeout-ms", "ms", "Idle timeout of every request (no byte for this long), in milliseconds."},
    {"deadline-ms", "ms", "Longest time any request may take, in milliseconds."},
    {"catalogue-limit", "bytes", "Largest catalogue reply taken from the server."},
    {"storage-dir", "dir", "Private storage directory (stores, downloaded catalogues and pictures)."},
    {"bundle-dir", "dir", "Folder of the shipped content (xml/, img/, video/, ...)."},
    {"manufacturer", "text", "Device manufacturer string; one containing \"android\" behaves as Android."},
    {"quit-after", "ms", "Quit cleanly after this many milliseconds."},
    {"screenshot", "file", "Write a PNG of the window just before quitting."},
    {"tour", "dir", "Show every screen in both languages, write DIR/<screen>-<language>.png, then quit."},
    {"tour-settle", "ms", "How long each screen of the tour settles before its picture."},
    {"game", "key", "Go straight into the game of this key after start-up (wackaweed, ballGame, ...)."},
    {"switch-rounds", "n", "Walk every screen N times, tracing the resident memory after each round, then quit."},
    {"stall-watch", "ms",
     "Trace the longest UI-thread step of each phase: the start-up from the first frame to the finished home screen, "
     "then MS more, and each switch of --switch-rounds."},
    {"camera", "auto|yes|no|test", "Whether the device has a camera; auto asks the system; test uses the test camera."},
    {"orientation", "upright|left|right|upside-down|unknown",
     "How the device is held, where the system cannot tell (stored with each photo of the photo booth)."},
    {"gallery-dir", "dir", "Where the photo booth saves photos (the gallery): Pictures/Pib unless given."},
    {"grown-ups-gate", "on|off", "The grown-ups' gate before links out, the e-mail form and signing in or out."},
    {"spoken-names", "on|off", "The first tap on a home tile, a list entry or a game card says its name; the second opens it."},
    {"song-budget-mb", "mb", "Room for the songs kept on the device for offline play, in MB (1,000,000 bytes)."},
    {"module", "file", "The app's main module, which the launcher loads (default: libPibApp.so beside it, else the installed one)."},
    {"splash-delay", "ms", "How long the launcher shows its splash before it loads the main module."},
};

// "content-url" becomes PIBAPP_CONTENT_URL.
QString env_name(const QString& option)
{
    return QStringLiteral("PIBAPP_") + option.toUpper().replace(u'-', u'_');
}

// Leaves *out as it was when the value is refused. An empty value is an error unless allow_empty
// is set, in which case it clears the address.
bool set_url(QUrl* out, const QString& value, const QString& name, QString* error, bool allow_empty)
{
    if (value.isEmpty() && allow_empty) {
        *out = QUrl();
        return true;
    }
    // Strict mode refuses malformed addresses that the default tolerant mode would quietly repair.
    // The host test below catches texts that parse but name no server.
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        *error = QStringLiteral("--%1: not an http(s) address: %2").arg(name, value);
        return false;
    }
    *out = url;
    return true;
}

// toInt() also reports failure for empty text, trailing letters and numbers too big for an int, so
// all of these end in the error. With min 1, "0" is refused and "1" is taken.
bool set_int(int* out, const QString& value, const QString& name, QString* error, int min)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < min) {
        *error = QStringLiteral("--%1: not a number of at least %2: %3").arg(name).arg(min).arg(value);
        return false;
    }
    *out = n;
    return true;
}

// The match is exact: "On", "true" and "1" are errors, and *out then keeps its value.
bool set_switch(bool* out, const QString& value, const QString& name, QString* error)
{
    if (value != u"on" && value != u"off") {
        *error = QStringLiteral("--%1: on or off, not %2").arg(name, value);
        return false;
    }
    *out = value == u"on";
    return true;
}

// Checks one value and stores it in the field that belongs to the option. On false, *error is set
// and that field is unchanged; the plain text options are stored as they come, even when empty.
bool apply(AppConfig* c, const QString& name, const QString& value, QString* error)
{
    if (name == u"content-url") {
        if (!set_url(&c->content_url, value, name, error, false))
            return false;
        // Keeps the rule that the content address ends in a slash: a path "/a/b" becomes "/a/b/",
        // and a missing path becomes "/". parse_config() relies on it when it joins the rest of
        // another address straight onto this one.
        if (!c->content_url.path().endsWith(u'/'))
            c->content_url.setPath(c->content_url.path() + u'/');
        return true;
    }
    if (name == u"probe-url")
        return set_url(&c->probe_url, value, name, error, false);
    if (name == u"community-url")
        return set_url(&c->community_url, value, name, error, false);
    if (name == u"brand-url")
        return set_url(&c->brand_url, value, name, error, false);
    // The one address that may be empty, which turns analytics off.
    if (name == u"analytics-url")
        return set_url(&c->analytics_url, value, name, error, true);
    // From here on, branches that merely store a text fall through to the final return true, while
    // those that check a value return by themselves.
    if (name == u"tracking-id")
        c->tracking_id = value;
    else if (name == u"timeout-ms")
        return set_int(&c->timeout_ms, value, name, error, 1);
    else if (name == u"deadline-ms")
        return set_int(&c->deadline_ms, value, name, error, 1);
    else if (name == u"catalogue-limit")
        return set_int(&c->catalogue_limit, value, name, error, 1);
    else if (name == u"storage-dir")
        c->storage_dir = value;
    else if (name == u"bundle-dir") {
        // Read only, never made: one that is not there would start on a blank screen.
        if (!value.isEmpty() && !QFileInfo(value).isDir()) {
            *error = QStringLiteral("--bundle-dir: no such folder: %1").arg(value);
            return false;
        }
        // An empty value skips the folder check and is stored, which leaves the folder to be
        // searched for.
        c->bundle_dir = value;
    }
    else if (name == u"manufacturer")
        c->manufacturer = value;
    else if (name == u"quit-after")
        return set_int(&c->quit_after_ms, value, name, error, 0);
    else if (name == u"screenshot")
        c->screenshot = value;
    else if (name == u"tour")
        c->tour = value;
    else if (name == u"tour-settle")
        return set_int(&c->tour_settle_ms, value, name, error, 0);
    else if (name == u"game")
        c->game = value;
    else if (name == u"switch-rounds")
        return set_int(&c->switch_rounds, value, name, error, 0);
    else if (name == u"stall-watch")
        return set_int(&c->stall_watch_ms, value, name, error, 0);
    else if (name == u"camera") {
        if (value != u"auto" && value != u"yes" && value != u"no" && value != u"test") {
            *error = QStringLiteral("--camera: auto, yes, no or test, not %1").arg(value);
            return false;
        }
        c->camera = value;
    } else if (name == u"orientation") {
        // Parsed just to check the word; the setting keeps the text, not the parsed value.
        DeviceOrientation orientation;
        if (!parse_orientation(value, &orientation)) {
            *error = QStringLiteral("--orientation: upright, left, right, upside-down or unknown, not %1").arg(value);
            return false;
        }
        c->orientation = value;
    } else if (name == u"gallery-dir") {
        c->gallery_dir = value;
    } else if (name == u"grown-ups-gate") {
        return set_switch(&c->grown_ups_gate, value, name, error);
    } else if (name == u"spoken-names") {
        return set_switch(&c->spoken_names, value, name, error);
    } else if (name == u"song-budget-mb") {
        return set_int(&c->song_budget_mb, value, name, error, 1);
    } else if (name == u"module") {
        c->module = value;
    } else if (name == u"splash-delay") {
        return set_int(&c->splash_delay_ms, value, name, error, 0);
    }
    return true;
}

} // namespace

// The PIB_DEFAULT_ values come from the build. Fields not set here keep the initial values given
// in the struct, while the two time limits replace theirs.
AppConfig default_config()
{
    AppConfig c;
    c.content_url = QUrl(QStringLiteral(PIB_DEFAULT_CONTENT_URL));
    c.probe_url = QUrl(QStringLiteral(PIB_DEFAULT_PROBE_URL));
    c.community_url = QUrl(QStringLiteral(PIB_DEFAULT_COMMUNITY_URL));
    c.brand_url = QUrl(QStringLiteral(PIB_DEFAULT_BRAND_URL));
    c.analytics_url = QUrl(QStringLiteral(PIB_DEFAULT_ANALYTICS_URL));
    c.tracking_id = QStringLiteral(PIB_DEFAULT_TRACKING_ID);
    c.timeout_ms = PIB_DEFAULT_TIMEOUT_MS;
    c.deadline_ms = PIB_DEFAULT_DEADLINE_MS;
    return c;
}

// On a non-empty error the returned config may be half filled, with the options before the faulty
// one already applied, so callers must look at error before using it.
ConfigParse parse_config(const QStringList& args, const QProcessEnvironment& env)
{
    ConfigParse result;
    result.config = default_config();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Pib: songs, games, stories and a photo booth for young children, in Welsh and English.\n"
        "Every option can also be set by an environment variable PIBAPP_<OPTION>, e.g. PIBAPP_CONTENT_URL."));
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help_option);
    for (const auto& o : OPTIONS) {
        const QString name = QString::fromLatin1(o.name);
        parser.addOption(QCommandLineOption(name, QString::fromLatin1(o.help) + QStringLiteral(" [%1]").arg(env_name(name)),
                                            QString::fromLatin1(o.value_name)));
    }
    // Qt names the program after the application object, which the launcher makes only once the
    // options are read (--help needs no display): the name is taken from the arguments.
    result.help_text = parser.helpText();
    const QString program =
        args.isEmpty() || args.first().isEmpty() ? QStringLiteral("pibapp") : QFileInfo(args.first()).fileName();
    // The 7 is the length of "Usage: ". In "Usage: foo [options]" usage_end is 10, so the 3
    // characters from position 7 give way to the program name. If the text has another form it is
    // left alone.
    const qsizetype usage_end = result.help_text.indexOf(u" [options]");
    if (result.help_text.startsWith(u"Usage: ") && usage_end > 0)
        result.help_text.replace(7, usage_end - 7, program);

    // Qt's own options (-platform, -style, ...) are left to QGuiApplication.
    QStringList own;
    // parse() takes the first entry for the program name and skips it, so it has to stay in the
    // list.
    if (!args.isEmpty())
        own << args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Each of these is followed by its value, so both are dropped: "-platform offscreen"
        // removes two entries. Left in, they would make the parser fail on unknown options.
        if (a == u"-platform" || a == u"-style" || a == u"-qwindowgeometry" || a == u"-geometry") {
            ++i;
            continue;
        }
        own << a;
    }
    // parse() hands errors back, whereas process() would print them and end the program itself.
    if (!parser.parse(own)) {
        result.error = parser.errorText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return result;
    }
    // Asking for help doesn't stop the work here: the values are still checked, so help and error
    // can both be set.
    result.help = parser.isSet(help_option);

    // Counts a variable that is set but empty as given, so an address emptied on purpose isn't
    // filled in again below.
    const auto given = [&](const char* name) {
        const QString option = QString::fromLatin1(name);
        return env.contains(env_name(option)) || parser.isSet(option);
    };
    // Copied before any value is applied, because the step after the loop compares against the
    // built-in addresses.
    const AppConfig built_in = result.config;
    for (const auto& o : OPTIONS) {
        const QString name = QString::fromLatin1(o.name);
        const QString var = env_name(name);
        // A bad variable is an error even if the command line gives a good value for the same
        // option. The message names its source first, as in "PIBAPP_TIMEOUT_MS: --timeout-ms: not
        // a number of at least 1: abc".
        if (env.contains(var) && !apply(&result.config, name, env.value(var), &result.error)) {
            result.error = var + QStringLiteral(": ") + result.error;
            return result;
        }
        if (parser.isSet(name) && !apply(&result.config, name, parser.value(name), &result.error))
            return result;
    }
    // Addresses on the content server follow it when it moves, unless they are given.
    AppConfig& c = result.config;
    if (c.content_url != built_in.content_url) {
        const QString from = built_in.content_url.toString();
        // Swaps the front part of an address. If the built-in content address ends in "/a/" and
        // the probe address is that plus "ping", a new content address ending in "/b/" gives a
        // probe address ending in "/b/ping". A default that is empty or lies elsewhere stays as it
        // is.
        const auto follow = [&](QUrl* url, const QUrl& default_url, const char* name) {
            const QString text = default_url.toString();
            if (!given(name) && !text.isEmpty() && text.startsWith(from))
                *url = QUrl(c.content_url.toString() + text.mid(from.size()));
        };
        follow(&c.probe_url, built_in.probe_url, "probe-url");
        follow(&c.community_url, built_in.community_url, "community-url");
        follow(&c.brand_url, built_in.brand_url, "brand-url");
        follow(&c.analytics_url, built_in.analytics_url, "analytics-url");
    }
    return result;
}
