/*
 * Checks the catalogues of a content tree and the media they name, and gathers what it finds as
 * faults tied to a file and a line. validate() makes one Validator and runs it: the catalogues are
 * read first, the base address of the content server is settled next, and then each readable
 * catalogue is checked by its kind. Those checks judge text and addresses on the spot but only
 * note the files named; the files are opened, fetched or probed in one later step. The version
 * list and the language pairs wait until the single catalogues are done, because they compare
 * catalogues with one another. other_language() and compare_languages() need no Validator and can
 * be called alone.
 */
#include "validate.h"

#include "addresses.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/language_keys.h"
#include "core/images/image_cache.h"
#include "media.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Both the name of the version list and the tag of its root element; check_versions() relies on
// the two being equal.
const QString VERSIONS = QStringLiteral("versions");

// One catalogue as read.
struct Catalogue_ {
    // The file name without folder and ending, as "game_en" for xml/game_en.xml; also the key in
    // catalogues_.
    QString name;
    // Path within the tree, quoted in messages about the catalogue.
    QString relative;
    // The path as the tree presents it to people; faults are filed under this one, not under
    // relative.
    QString shown;
    QDomDocument doc; // null when unreadable
};

// A file a catalogue names.
struct Reference {
    QString shown; // the catalogue
    // 0 means no particular line, as in a Fault.
    int line = 0;
    QString value;    // as written
    // The key for tree_.find(). For a song in the bundle it is the value without its leading
    // slash.
    QString relative; // in the content
    MediaKind kind = MediaKind::Other;
    // The size rule a picture is held to; song() leaves it at its default.
    PictureSlot slot;
};

// QDom answers -1 for a node without a known position, a null node included; faults use 0 for
// that.
int line_of(const QDomNode& node)
{
    return node.lineNumber() > 0 ? node.lineNumber() : 0;
}

// A whole decimal number, 0 or more, that fits an int.
bool is_decimal(const QString& text, int* value)
{
    // Nine digits at most, because 999999999 still fits a 32-bit int while ten digits might not. A
    // sign, a decimal point or an empty text does not match.
    static const QRegularExpression digits(QStringLiteral("^\\s*[0-9]{1,9}\\s*$"));
    // On refusal *value is left untouched, so callers set it beforehand.
    if (!digits.match(text).hasMatch())
        return false;
    *value = text.trimmed().toInt();
    return true;
}

// Knows two shapes of name, the ending "_cy" and the beginning "cy-", likewise for "en":
// "story_cy" gives "cy", "versions" gives an empty string.
QString language_of(const QString& name)
{
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("cy")}) {
        if (name.endsWith(u'_' + code) || name.startsWith(code + u'-'))
            return code;
    }
    return {};
}

// Holds the state of one pass. The checks hand results to each other through out_, catalogues_,
// references_ and cache_names_, and nothing clears these, so an instance is good for a single
// run().
class Validator {
public:
    Validator(const ContentTree& tree, const ValidateOptions& options) : tree_(tree), options_(options) {}

    Validation run();

private:
    // Appends in the order of discovery; run() sorts the list at the end.
    void fault(const QString& file, int line, const QString& what) { out_.faults << Fault{file, line, what}; }
    void fault(const Catalogue_& c, const QDomNode& node, const QString& what) { fault(c.shown, line_of(node), what); }

    void read_catalogues();
    void read_one(const QString& name, const ContentTree::File& file);
    void count_rows(const Catalogue_& c, const QByteArray& bytes);
    void find_source_base();
    void check_timestamp(const Catalogue_& c);
    void check_language(const Catalogue_& c);
    void check_videos(const Catalogue_& c);
    void check_games(const Catalogue_& c);
    void check_stories(const Catalogue_& c);
    void check_promos(const Catalogue_& c);
    void check_versions();
    void check_pairs();

    // A required direct child; its element (null when missing, with a fault).
    QDomElement need(const Catalogue_& c, const QDomElement& row, const QString& field, bool non_empty);
    void need_attribute(const Catalogue_& c, const QDomElement& row, const QString& attribute);
    void picture(const Catalogue_& c, const QDomElement& field, PictureSlot slot);
    // A song: a path in the bundle ("/video/...") or an address on the content server.
    void song(const Catalogue_& c, const QDomNode& node, const QString& value);
    void store_address(const Catalogue_& c, const QDomElement& field);
    void check_references();
    void check_local(const Reference& r, const ContentTree::File& file, Probes& probes,
                     QList<QPair<Reference, QString>>& probed);
    // Where files absent from the tree are looked for: the address given in the options, else the
    // one the catalogues name. This lets the same content be checked against another server
    // without changing its addresses.
    QString remote_base() const { return options_.base_url.isEmpty() ? out_.source_base : options_.base_url; }

    // Tree and options are held by reference and must outlive the Validator.
    const ContentTree& tree_;
    const ValidateOptions& options_;
    Validation out_;
    // A QMap, so loops go by name and a run over the same content meets the catalogues in the same
    // order. That decides which of two clashing pictures counts as the earlier one.
    QMap<QString, Catalogue_> catalogues_;
    // Filled by picture() and song() during the checks by kind, worked off by check_references()
    // afterwards.
    QList<Reference> references_;
    QMap<QString, QPair<QString, QString>> cache_names_; // picture cache path -> address, where
};

// The order of the steps matters: each one reads what earlier ones left in the shared members.
Validation Validator::run()
{
    // Starts from the faults met while the tree was gathered, so the result carries both sets.
    out_.faults = tree_.faults;
    read_catalogues();
    // Must come after reading, as it looks at the pictures of the catalogues, and before the loop,
    // as picture() and song() measure addresses against the base it sets.
    find_source_base();
    for (const Catalogue_& c : std::as_const(catalogues_)) {
        // Already reported by read_one().
        if (c.doc.isNull())
            continue;
        const QString root = Catalogue::root_for(c.name);
        // Under a wrong root the checks by kind would look for rows that do not belong there, so
        // one fault stands for the whole file. Its timestamp stays at -1, which keeps
        // check_versions() from comparing it.
        if (c.doc.documentElement().tagName() != root) {
            fault(c, c.doc.documentElement(),
                  QStringLiteral("root element <%1>, but %2 must have <%3>")
                      .arg(c.doc.documentElement().tagName(), c.relative, root));
            continue;
        }
        check_timestamp(c);
        // The version list matches none of these branches: past its timestamp it is left to
        // check_versions(), which needs the timestamps of the other catalogues as well.
        if (root == u"language")
            check_language(c);
        else if (root == u"videos")
            check_videos(c);
        else if (root == u"games")
            check_games(c);
        else if (root == u"storys")
            check_stories(c);
        else if (root == u"promos")
            check_promos(c);
    }
    // After the loop, since it compares the listed timestamps with those check_timestamp() stored
    // there.
    check_versions();
    check_pairs();
    // Last of the checks, when references_ is complete, so that songs from different catalogues
    // can be probed in one batch.
    check_references();
    sort_faults(out_.faults);
    return out_;
}

// Picks the catalogues out of the tree and passes each one the app knows to read_one().
void Validator::read_catalogues()
{
    for (auto it = tree_.files.constBegin(); it != tree_.files.constEnd(); ++it) {
        const QString& relative = it.key();
        // Exactly one slash means a file directly in xml/; deeper folders are passed over without
        // a fault.
        if (!relative.startsWith(u"xml/") || relative.count(u'/') != 1 || !relative.endsWith(u".xml"))
            continue;
        // Drops the four characters "xml/" in front and the four of ".xml" behind:
        // "xml/game_en.xml" becomes "game_en".
        const QString name = relative.mid(4).chopped(4);
        if (!Catalogue::is_plain_name(name)) {
            fault(it->shown, 0, QStringLiteral("\"%1\" is not a plain catalogue name (letters, digits, - and _)").arg(name));
            continue;
        }
        // An empty root means the name belongs to no kind of catalogue, so there would be no rules
        // to check it by.
        if (Catalogue::root_for(name).isEmpty()) {
            fault(it->shown, 0, QStringLiteral("the app reads no catalogue called \"%1\"").arg(name));
            continue;
        }
        read_one(name, it.value());
    }
    // An unreadable version list does not count as missing here, since read_one() enters it before
    // reading. A tree without any accepted catalogue gets no fault either.
    if (!catalogues_.isEmpty() && !catalogues_.contains(VERSIONS))
        fault(tree_.shown(QStringLiteral("xml/versions.xml")), 0,
              QStringLiteral("missing: without a version list no device ever fetches these catalogues"));
}

// Reads and parses one catalogue. Each failure gives one fault and leaves the entry in catalogues_
// with a null document, which the later steps skip.
void Validator::read_one(const QString& name, const ContentTree::File& file)
{
    Catalogue_ c{name, QStringLiteral("xml/%1.xml").arg(name), file.shown, {}};
    // Entered before anything can fail, so that a broken file still counts as present:
    // check_versions() and check_pairs() then do not also call it missing.
    catalogues_.insert(name, c);
    // -1 stands for "not known"; check_timestamp() replaces it once it has read a usable number.
    out_.timestamps.insert(name, -1);
    if (file.size > Catalogue::MAX_BYTES) {
        fault(file.shown, 0, QStringLiteral("%1 bytes, over the app's catalogue cap of %2 bytes: devices would ignore it")
                                 .arg(file.size)
                                 .arg(Catalogue::MAX_BYTES));
        return;
    }
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) {
        fault(file.shown, 0, QStringLiteral("cannot read: %1").arg(f.errorString()));
        return;
    }
    // The size was taken earlier, so the read has a bound of its own.
    const QByteArray bytes = f.read(Catalogue::MAX_BYTES + 1);
    // Bytes that are not UTF-8 decode to a replacement character, which encodes to other bytes
    // than the ones read, so the round trip shows them up.
    if (QString::fromUtf8(bytes).toUtf8() != bytes) {
        // The first line that is not: a line break never stands inside a UTF-8 sequence.
        int line = 1;
        // Each good line moves the count on by one: if the first two lines pass and the third does
        // not, the loop stops with line at 3.
        for (const QByteArray& text : bytes.split('\n')) {
            if (QString::fromUtf8(text).toUtf8() != text)
                break;
            ++line;
        }
        fault(file.shown, line, QStringLiteral("not UTF-8 text"));
        return;
    }
    QString error;
    int line = 0;
    QStringList notes;
    const QDomDocument doc = Catalogue::parse(bytes, &error, &notes, &line);
    if (doc.isNull()) {
        // A document cut short is reported past its end: at its last line here.
        line = std::min<int>(line, int(bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1)));
        // Cuts the position off the parser's message, because the fault carries its own, corrected
        // line.
        fault(file.shown, line, QStringLiteral("the app cannot read it: %1").arg(error.section(QStringLiteral(" (line"), 0, 0)));
        return;
    }
    c.doc = doc;
    // The map holds a copy made while the document was still null, so the entry has to be replaced
    // for the later steps to see the content.
    catalogues_.insert(name, c);
    count_rows(c, bytes);
}

// Rows past the app's limits are dropped as the app reads them: each is a fault here.
void Validator::count_rows(const Catalogue_& c, const QByteArray& bytes)
{
    // No limits for this kind of catalogue, nothing to count.
    const QList<Catalogue::RowLimit> limits = Catalogue::row_limits(Catalogue::root_for(c.name));
    if (limits.isEmpty())
        return;
    QHash<QString, int> seen;
    // Goes back to the bytes instead of using c.doc, since surplus rows dropped in reading could
    // no longer be counted there.
    QXmlStreamReader reader(bytes);
    // The root element is at depth 1, its direct children at depth 2.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        for (const Catalogue::RowLimit& limit : limits) {
            // A limit on "*" counts whatever stands directly under the root; a named row counts at
            // any depth.
            const bool counted = limit.row == u"*" ? depth == 2 : reader.name() == limit.row;
            // Equality, not "greater than", gives one fault for each limit: with a maximum of 200
            // the 201st row is reported, and the 202nd passes in silence.
            if (counted && ++seen[limit.row] == limit.max + 1) {
                fault(c.shown, int(reader.lineNumber()),
                      QStringLiteral("past the app's limit of %1 %2: it and the rest are dropped")
                          .arg(limit.max)
                          .arg(limit.row == u"*" ? QStringLiteral("keys") : QStringLiteral("<%1> rows").arg(limit.row)));
            }
        }
    }
}

// The elements whose addresses vote in find_source_base(). A new picture element has to be added
// here for its addresses to count.
const QStringList& picture_fields()
{
    static const QStringList fields{QStringLiteral("video_img"), QStringLiteral("game_img"), QStringLiteral("story_img"),
                                    QStringLiteral("promo_img")};
    return fields;
}

// The base address most of the pictures name, unless one is given.
void Validator::find_source_base()
{
    // A base given in the options wins outright; the catalogues are not asked.
    if (!options_.source_url.isEmpty()) {
        out_.source_base = options_.source_url;
        return;
    }
    QMap<QString, int> votes;
    for (const Catalogue_& c : std::as_const(catalogues_)) {
        for (const QString& field : picture_fields()) {
            for (const QDomElement& e : Catalogue::rows(c.doc, field)) {
                // An address from which no base can be drawn casts no vote. The others vote once
                // per mention, so a picture named twice counts twice.
                const QString base = picture_base(e.text().trimmed());
                if (!base.isEmpty())
                    ++votes[base];
            }
        }
    }
    int best = 0;
    for (auto it = votes.constBegin(); it != votes.constEnd(); ++it) {
        // Strictly greater, over a map sorted by address: on a tie, say 3 votes each, the first in
        // sort order stays, and the outcome is the same on each run. Without votes the base stays
        // empty.
        if (it.value() > best) {
            best = it.value();
            out_.source_base = it.key();
        }
    }
}

// Stores the catalogue's own timestamp for check_versions(); where it finds none it can use, the
// -1 from read_one() stays.
void Validator::check_timestamp(const Catalogue_& c)
{
    const QDomElement root = c.doc.documentElement();
    const QList<QDomElement> stamps = Catalogue::rows(c.doc, QStringLiteral("timestamp"));
    // The version list may go without a timestamp and then counts as 0; for any other catalogue
    // that is a fault.
    if (stamps.isEmpty()) {
        if (c.name != VERSIONS)
            fault(c, root, QStringLiteral("no <timestamp>: its version would count as 0"));
        else
            out_.timestamps.insert(c.name, 0);
        return;
    }
    for (qsizetype i = 1; i < stamps.size(); ++i)
        fault(c, stamps[i], QStringLiteral("a second <timestamp>: the app reads only the first"));
    const QDomElement stamp = stamps.first();
    // A misplaced timestamp is reported, yet its number is still read below, so the comparison
    // with the version list goes ahead.
    if (stamp.parentNode() != root)
        fault(c, stamp, QStringLiteral("<timestamp> must stand directly under <%1>").arg(root.tagName()));
    int value = 0;
    // Returning here keeps the -1, so one bad number does not bring a second fault from
    // check_versions().
    if (!is_decimal(stamp.text(), &value)) {
        fault(c, stamp, QStringLiteral("timestamp \"%1\" is not a whole number (0 to 999999999)").arg(stamp.text().left(40)));
        return;
    }
    out_.timestamps.insert(c.name, value);
}

// Gives at most one fault, the first that applies: missing, then empty (if non_empty), then
// holding an element. The element is returned even when it was faulted, so callers still have to
// allow for an empty text. Of several children with the same name it looks at the first.
QDomElement Validator::need(const Catalogue_& c, const QDomElement& row, const QString& field, bool non_empty)
{
    const QDomElement e = row.firstChildElement(field);
    if (e.isNull())
        fault(c, row, QStringLiteral("<%1> without <%2>").arg(row.tagName(), field));
    else if (non_empty && e.text().trimmed().isEmpty())
        fault(c, e, QStringLiteral("empty <%1>").arg(field));
    else if (!e.firstChildElement().isNull())
        fault(c, e.firstChildElement(), QStringLiteral("<%1> holds an element; it must be text (markup in a CDATA section)").arg(field));
    return e;
}

void Validator::need_attribute(const Catalogue_& c, const QDomElement& row, const QString& attribute)
{
    // QDom gives an empty string for an absent attribute, so a missing and a blank one are treated
    // alike.
    if (row.attribute(attribute).trimmed().isEmpty())
        fault(c, row, QStringLiteral("<%1> without a %2 attribute").arg(row.tagName(), attribute));
}

// A language catalogue has no rows: each child of the root is a key and its text the value.
void Validator::check_language(const Catalogue_& c)
{
    const QDomElement root = c.doc.documentElement();
    for (const QString& key : Catalogue::missing_language_keys(c.doc))
        fault(c, root, QStringLiteral("lacks the key <%1>: the app would not take this catalogue").arg(key));
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QList<QDomElement> all = Catalogue::rows(c.doc, e.tagName());
        // Reports only when the loop stands on the first of the namesakes. A key written three
        // times thus gives one fault, at the line of its second appearance, not one for each
        // repeat.
        if (all.size() > 1 && all.first() == e)
            fault(c, all[1], QStringLiteral("<%1> a second time: the app reads only the first").arg(e.tagName()));
        if (!e.firstChildElement().isNull())
            fault(c, e.firstChildElement(), QStringLiteral("<%1> holds an element; a text must be plain").arg(e.tagName()));
    }
    // value(0) gives a null element when there is no such key, and the number check is then
    // skipped.
    const QDomElement season = Catalogue::rows(c.doc, QStringLiteral("season")).value(0);
    int value = 0;
    // is_decimal() accepts 0, so the lower bound is tested separately: "0" is a fault, "1" is not.
    if (!season.isNull() && (!is_decimal(season.text(), &value) || value < 1))
        fault(c, season, QStringLiteral("season \"%1\" is not a whole number from 1").arg(season.text().left(40)));
}

// Walks show by show, so that a missing video is reported at its show, then looks once more for
// videos that stand elsewhere.
void Validator::check_videos(const Catalogue_& c)
{
    for (const QDomElement& show : Catalogue::rows(c.doc, QStringLiteral("show"))) {
        need_attribute(c, show, QStringLiteral("name"));
        const QList<QDomElement> videos = Catalogue::children(show, QStringLiteral("video"));
        if (videos.isEmpty())
            fault(c, show, QStringLiteral("<show> without a <video>"));
        for (const QDomElement& video : videos) {
            need(c, video, QStringLiteral("video_title"), true);
            need(c, video, QStringLiteral("video_desc"), false);
            const QDomElement img = need(c, video, QStringLiteral("video_img"), true);
            if (!img.isNull())
                picture(c, img, {Catalogue::THUMBNAIL_SIZE, true});
            for (const QString& field : {QStringLiteral("video_link"), QStringLiteral("video_link_android")}) {
                const QDomElement link = need(c, video, field, true);
                // need() has already reported an empty link; song() would add a second fault for
                // the same line.
                if (!link.isNull() && !link.text().trimmed().isEmpty())
                    song(c, link, link.text().trimmed());
            }
        }
    }
    // The loop above reaches only the children of a show; this one takes the videos wherever they
    // are and reports those with another parent.
    for (const QDomElement& video : Catalogue::rows(c.doc, QStringLiteral("video"))) {
        if (video.parentNode().toElement().tagName() != u"show")
            fault(c, video, QStringLiteral("<video> outside a <show>: the list would not show it"));
    }
}

void Validator::check_games(const Catalogue_& c)
{
    for (const QDomElement& game : Catalogue::rows(c.doc, QStringLiteral("game"))) {
        // The element must be there but may be empty. Missing or empty, the game is treated as not
        // internal, and its addresses are checked.
        const QDomElement type = need(c, game, QStringLiteral("game_type"), false);
        need(c, game, QStringLiteral("game_name"), true);
        need(c, game, QStringLiteral("game_desc"), false);
        const QDomElement img = need(c, game, QStringLiteral("game_img"), true);
        if (!img.isNull())
            picture(c, img, {Catalogue::THUMBNAIL_SIZE, true});
        // An internal game still needs both fields filled, but what they hold is not taken for a
        // web address.
        const bool internal = type.text().trimmed() == u"internal";
        for (const QString& field : {QStringLiteral("game_url"), QStringLiteral("android_url")}) {
            const QDomElement url = need(c, game, field, true);
            if (!internal && !url.isNull())
                store_address(c, url);
        }
    }
}

// Built like check_videos(): category by category first, then a second look for stories outside a
// category.
void Validator::check_stories(const Catalogue_& c)
{
    for (const QDomElement& category : Catalogue::rows(c.doc, QStringLiteral("category"))) {
        need_attribute(c, category, QStringLiteral("name"));
        const QList<QDomElement> stories = Catalogue::children(category, QStringLiteral("story"));
        if (stories.isEmpty())
            fault(c, category, QStringLiteral("<category> without a <story>"));
        for (const QDomElement& story : stories) {
            const QDomElement name = need(c, story, QStringLiteral("story_name"), true);
            // "::" is what divides type from argument in a promo's action. A missing name has an
            // empty text and gives no second fault here.
            if (name.text().contains(QStringLiteral("::")))
                fault(c, name, QStringLiteral("a story name with \"::\" in it: a promo could not name it"));
            need(c, story, QStringLiteral("story_desc"), false);
            const QDomElement img = need(c, story, QStringLiteral("story_img"), true);
            if (!img.isNull())
                picture(c, img, {Catalogue::THUMBNAIL_SIZE, true});
            for (const QString& field : {QStringLiteral("story_url"), QStringLiteral("android_url")}) {
                const QDomElement url = need(c, story, field, true);
                if (!url.isNull())
                    store_address(c, url);
            }
        }
    }
    for (const QDomElement& story : Catalogue::rows(c.doc, QStringLiteral("story"))) {
        if (story.parentNode().toElement().tagName() != u"category")
            fault(c, story, QStringLiteral("<story> outside a <category>: the list would not show it"));
    }
}

// Checks the promos and follows each action to what it names, so the story and game catalogues
// must have been read by now, in whatever order the loop in run() comes to them.
void Validator::check_promos(const Catalogue_& c)
{
    const QString lang = language_of(c.name);
    // Collects the trimmed values of one field over the rows of another catalogue, for looking up
    // an action's argument.
    const auto names_in = [this](const QString& catalogue, const QString& row, const QString& field) {
        QSet<QString> out;
        for (const QDomElement& e : Catalogue::rows(catalogues_.value(catalogue).doc, row))
            out << Catalogue::field(e, field).trimmed();
        return out;
    };
    // Promos are matched with the catalogues of their own language: promos whose name ends in
    // "_cy" look in "story_cy" and "game_cy".
    const QString stories = QStringLiteral("story_") + lang;
    const QString games = QStringLiteral("game_") + lang;
    for (const QDomElement& promo : Catalogue::rows(c.doc, QStringLiteral("promo"))) {
        need(c, promo, QStringLiteral("promo_name"), true);
        need(c, promo, QStringLiteral("promo_btn"), true);
        const QDomElement img = need(c, promo, QStringLiteral("promo_img"), true);
        if (!img.isNull())
            picture(c, img, {Catalogue::PROMO_PICTURE_SIZE, false});
        QList<QDomElement> actions{need(c, promo, QStringLiteral("promo_action"), true)};
        // The Android action is optional, but once present it must not be empty.
        if (!promo.firstChildElement(QStringLiteral("promo_action_android")).isNull())
            actions << need(c, promo, QStringLiteral("promo_action_android"), true);
        for (const QDomElement& action : actions) {
            const QString value = action.text().trimmed();
            // Missing and empty actions were reported by need().
            if (action.isNull() || value.isEmpty())
                continue;
            // Splits at the first "::" only: "video::/video/a.mp4" gives the type "video" and the
            // argument "/video/a.mp4", and a further "::" would stay in the argument.
            const QString type = value.section(QStringLiteral("::"), 0, 0);
            const QString argument = value.section(QStringLiteral("::"), 1);
            if (!value.contains(QStringLiteral("::")))
                fault(c, action, QStringLiteral("action \"%1\" is not TYPE::ARGUMENT").arg(value.left(80)));
            else if (type == u"video")
                song(c, action, argument);
            else if (type == u"story") {
                // If the content has no story catalogue in this language there is nothing to
                // compare with, and the name is let through.
                if (catalogues_.contains(stories) && !names_in(stories, QStringLiteral("story"), QStringLiteral("story_name")).contains(argument))
                    fault(c, action, QStringLiteral("names the story \"%1\", which %2 does not have").arg(argument, catalogues_.value(stories).relative));
            } else if (type == u"game") {
                // A game is named by its game_url, not by its game_name.
                if (catalogues_.contains(games) && !names_in(games, QStringLiteral("game"), QStringLiteral("game_url")).contains(argument))
                    fault(c, action, QStringLiteral("names the game \"%1\", which %2 does not have").arg(argument, catalogues_.value(games).relative));
            } else if (type == u"camera") {
                // The action is written "camera::" with nothing behind it; the "::" is still
                // required by the test above.
                if (!argument.isEmpty())
                    fault(c, action, QStringLiteral("a camera action takes nothing after \"::\""));
            } else {
                fault(c, action, QStringLiteral("action type \"%1\": the button would do nothing (video, game, story or camera)").arg(type.left(40)));
            }
        }
    }
}

// The pictures are on the content server, under the base, with a cache name of their own.
void Validator::picture(const Catalogue_& c, const QDomElement& field, PictureSlot slot)
{
    // An empty field was already reported by need().
    const QString address = field.text().trimmed();
    if (address.isEmpty())
        return;
    QString problem;
    // Three outcomes: a problem with the address itself, an empty path when it lies outside the
    // base, or the path below the base. Only the last one goes on.
    const QString relative = relative_under(address, out_.source_base, &problem);
    if (!problem.isEmpty()) {
        fault(c, field, QStringLiteral("picture \"%1\" %2").arg(address.left(120), problem));
        return;
    }
    if (relative.isEmpty()) {
        fault(c, field, QStringLiteral("picture \"%1\" is not on the content server (%2)").arg(address.left(120), out_.source_base));
        return;
    }
    const QString cache = cache_path_for(address);
    if (cache.isEmpty()) {
        fault(c, field, QStringLiteral("picture \"%1\" has no usable folder and file name for the picture cache").arg(address.left(120)));
        return;
    }
    // The same address may appear as often as it likes, since it means the same picture; a fault
    // needs two different addresses with one cache path. The first address stays on record, and
    // later ones are compared with it.
    const auto earlier = cache_names_.constFind(cache);
    if (earlier != cache_names_.constEnd() && earlier->first != address)
        fault(c, field, QStringLiteral("picture \"%1\" shares the cache name %2 with \"%3\" (%4): one would show for both")
                            .arg(address.left(120), cache, earlier->first.left(120), earlier->second));
    else if (earlier == cache_names_.constEnd())
        cache_names_.insert(cache, {address, QStringLiteral("%1:%2").arg(c.shown).arg(line_of(field))});
    // Reached after a clash of cache names too, so the file itself is still checked.
    references_ << Reference{c.shown, line_of(field), address, relative, MediaKind::Picture, slot};
}

// Takes the value apart from the node because a promo passes only the argument of its action,
// while the fault belongs at the action's line.
void Validator::song(const Catalogue_& c, const QDomNode& node, const QString& value)
{
    QString relative;
    QString problem;
    // A leading slash marks a song in the bundle; without the slash the value is its path in the
    // tree.
    if (value.startsWith(u'/')) {
        relative = value.mid(1);
        if (!is_plain_relative(relative))
            problem = QStringLiteral("names no plain file in the bundle (a path with \".\", \"..\" or an empty segment)");
    } else {
        relative = relative_under(value, out_.source_base, &problem);
        // An empty path without a problem means that the address is well formed but belongs to
        // another place.
        if (relative.isEmpty() && problem.isEmpty())
            problem = QStringLiteral("is neither in the bundle (/video/...) nor on the content server (%1)").arg(out_.source_base);
    }
    if (!problem.isEmpty()) {
        fault(c, node, QStringLiteral("song \"%1\" %2").arg(value.left(120), problem));
        return;
    }
    // A bundled song cannot be had from the server, so it must be in the tree. A streamed one may
    // be absent here: check_references() then tries its address.
    if (value.startsWith(u'/') && !tree_.find(relative)) {
        fault(c, node, QStringLiteral("song \"%1\" is to ship with the app, but %2 is not in the content").arg(value.left(120), relative));
        return;
    }
    const MediaKind kind = media_kind(relative);
    // A kind that media_kind() does not recognise is taken for a song, so that it is still probed
    // instead of being passed over.
    references_ << Reference{c.shown, line_of(node), value, relative, kind == MediaKind::Other ? MediaKind::Song : kind, {}};
}

// Judges the form of the address only; nothing is fetched.
void Validator::store_address(const Catalogue_& c, const QDomElement& field)
{
    // Strict mode refuses malformed characters that QUrl would otherwise quietly repair. The host
    // is tested as well because a text such as "https:game" has a scheme but leads nowhere.
    const QUrl url(field.text().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        fault(c, field, QStringLiteral("<%1> \"%2\" is not an http or https address").arg(field.tagName(), field.text().trimmed().left(120)));
}

void Validator::check_versions()
{
    const auto it = catalogues_.constFind(VERSIONS);
    // Each of these cases has its fault already, from read_catalogues(), read_one() or run().
    if (it == catalogues_.constEnd() || it->doc.isNull() || it->doc.documentElement().tagName() != VERSIONS)
        return;
    const Catalogue_& c = *it;
    QSet<QString> seen;
    for (const QDomElement& row : Catalogue::rows(c.doc, QStringLiteral("version"))) {
        const QString name = row.attribute(QStringLiteral("xml"));
        if (!Catalogue::is_plain_name(name)) {
            fault(c, row, QStringLiteral("xml=\"%1\" is not a plain catalogue name (letters, digits, - and _): devices ignore the row")
                              .arg(name.left(80)));
            continue;
        }
        // A repeated row is reported and then checked like the others, as its timestamp may be
        // wrong too.
        if (seen.contains(name))
            fault(c, row, QStringLiteral("\"%1\" a second time").arg(name));
        seen << name;
        int value = 0;
        if (!is_decimal(row.attribute(QStringLiteral("timestamp")), &value)) {
            fault(c, row, QStringLiteral("timestamp=\"%1\" is not a whole number (0 to 999999999)").arg(row.attribute(QStringLiteral("timestamp")).left(40)));
            continue;
        }
        if (name == VERSIONS) {
            fault(c, row, QStringLiteral("the version list names itself"));
            continue;
        }
        // A catalogue that is there but unreadable passes this test, because it has its own fault.
        if (!catalogues_.contains(name)) {
            fault(c, row, QStringLiteral("names xml/%1.xml, which is not in the content").arg(name));
            continue;
        }
        // -1 means the catalogue's own timestamp could not be settled, which was reported where it
        // happened, so there is nothing to compare.
        const int own = out_.timestamps.value(name, -1);
        // With 12 in the list and 10 in the file the message speaks of fetching at every start;
        // with 10 in the list and 12 in the file, of never fetching.
        if (own >= 0 && own != value)
            fault(c, row, QStringLiteral("\"%1\" at %2, but xml/%1.xml has timestamp %3: devices would %4")
                              .arg(name)
                              .arg(value)
                              .arg(own)
                              .arg(value > own ? QStringLiteral("fetch it at every start and never store it")
                                               : QStringLiteral("never fetch it")));
    }
}

// The elements of a catalogue in document order, as paths from the root ("games/game/game_img"),
// with their lines; a language catalogue's keys are compared as a set.
QList<QPair<QString, int>> structure(const QDomDocument& doc)
{
    QList<QPair<QString, int>> out;
    // Elements still to visit, each with its parent's path; a stack of our own, not recursion.
    QList<QPair<QDomElement, QString>> todo{{doc.documentElement(), QString()}};
    while (!todo.isEmpty()) {
        // Taking from the end makes the list a stack, so an element's descendants come out before
        // its next sibling.
        const auto [e, parent] = todo.takeLast();
        const QString path = parent.isEmpty() ? e.tagName() : parent + u'/' + e.tagName();
        QStringList attributes;
        const QDomNamedNodeMap attrs = e.attributes();
        for (int i = 0; i < attrs.count(); ++i)
            attributes << attrs.item(i).toAttr().name();
        // Sorted, so the order in which attributes are written or kept makes no difference. Names
        // alone are compared; values may differ between languages.
        attributes.sort();
        // A category with a name attribute under the root storys is listed as
        // "storys/category[name]". The attributes belong to this entry only: the children build on
        // the path without them.
        out << qMakePair(path + (attributes.isEmpty() ? QString() : u'[' + attributes.join(u',') + u']'), line_of(e));
        QList<QDomElement> children;
        for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            children << child;
        // Pushed last to first, so that the first child is taken off first and the result keeps
        // document order.
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            todo << qMakePair(children[i], path);
    }
    return out;
}

void Validator::check_pairs()
{
    for (const Catalogue_& c : std::as_const(catalogues_)) {
        // Empty for a catalogue that belongs to no language, such as the version list; it has no
        // partner to look for.
        const QString other = other_language(c.name);
        if (other.isEmpty())
            continue;
        const auto it = catalogues_.constFind(other);
        // Reported in the file that does exist, since the absent one has no lines to point at.
        if (it == catalogues_.constEnd()) {
            fault(c.shown, 0, QStringLiteral("xml/%1.xml is missing: both languages must have this catalogue").arg(other));
            continue;
        }
        // Each pair once, reported in its Welsh file.
        if (language_of(c.name) != u"cy" || c.doc.isNull() || it->doc.isNull())
            continue;
        out_.faults << compare_languages(it->shown, it->doc, c.shown, c.doc);
    }
}

// Checks a file that is in the tree. Pictures are judged at once; songs and sounds are queued in
// probes, with an entry in probed so that the result finds its way back to the reference.
void Validator::check_local(const Reference& r, const ContentTree::File& file, Probes& probes,
                            QList<QPair<Reference, QString>>& probed)
{
    if (r.kind == MediaKind::Picture) {
        // Tested before opening, so an oversized picture is not read.
        if (file.size > MAX_PICTURE_BYTES) {
            fault(r.shown, r.line, QStringLiteral("picture %1: %2 bytes, over the app's picture cap of %3 bytes")
                                       .arg(file.shown)
                                       .arg(file.size)
                                       .arg(MAX_PICTURE_BYTES));
            return;
        }
        QFile f(file.path);
        if (!f.open(QIODevice::ReadOnly)) {
            fault(r.shown, r.line, QStringLiteral("picture %1: cannot read: %2").arg(file.shown, f.errorString()));
            return;
        }
        const QString problem = picture_problem(f.read(MAX_PICTURE_BYTES + 1), r.slot);
        if (!problem.isEmpty())
            fault(r.shown, r.line, QStringLiteral("picture %1: %2").arg(file.shown, problem));
        return;
    }
    // Paths listed in options_.checked skip both the playlist check and the probe. Other kinds of
    // file have no check beyond being present.
    if ((r.kind != MediaKind::Song && r.kind != MediaKind::Sound) || options_.checked.contains(r.relative))
        return;
    if (r.relative.endsWith(u".m3u8")) {
        QFile f(file.path);
        if (file.size > 1024 * 1024 || !f.open(QIODevice::ReadOnly)) {
            fault(r.shown, r.line, QStringLiteral("song %1: not a playlist of 1 MiB or less").arg(file.shown));
            return;
        }
        QString problem;
        // Segments are named relative to the playlist: for "video/a/list.m3u8" the folder is
        // "video/a", and a segment "s1.ts" is looked up as "video/a/s1.ts".
        const QString folder = r.relative.section(u'/', 0, -2);
        for (const QString& segment : playlist_segments(f.readAll(), &problem)) {
            // Without a folder no slash is added, as a path in the tree has none in front.
            const QString relative = folder.isEmpty() ? segment : folder + u'/' + segment;
            if (!tree_.find(relative)) {
                // Stops at the first missing segment, so a playlist gives one fault however many
                // are absent.
                problem = QStringLiteral("names %1, which is not in the content").arg(relative);
                break;
            }
        }
        if (!problem.isEmpty()) {
            fault(r.shown, r.line, QStringLiteral("song %1: %2").arg(file.shown, problem));
            return;
        }
    }
    probes.add(file.path, r.kind, false);
    // The path is the key under which the probe's result is found later.
    probed << qMakePair(r, file.path);
}

// Looks for each noted file in the tree first and on the server second. Pictures get their verdict
// inside the loop; songs and sounds wait for the single probe run after it.
void Validator::check_references()
{
    Probes probes;
    QList<QPair<Reference, QString>> probed; // the reference and the probe's input
    Fetcher fetcher;
    // Keeps a picture named in several places from being fetched more than once; an empty string
    // records that it was fine.
    QHash<QString, QString> remote_results; // address -> problem
    for (const Reference& r : std::as_const(references_)) {
        if (const ContentTree::File* file = tree_.find(r.relative)) {
            check_local(r, *file, probes, probed);
            continue;
        }
        const QString base = remote_base();
        // Puts the remote base in place of the source base: mid() drops as many characters as the
        // source base has, and the rest of the value, such as "img/a.png", follows the new base.
        const QString address = base + r.value.mid(out_.source_base.size());
        // Without a base there is no server to ask, and a bundled song has no address there.
        if (base.isEmpty() || r.value.startsWith(u'/')) {
            fault(r.shown, r.line, QStringLiteral("%1 is in none of the folders").arg(r.relative));
            continue;
        }
        if (r.kind == MediaKind::Song || r.kind == MediaKind::Sound) {
            // The last argument tells an address from a local path, for which check_local() passes
            // false.
            probes.add(address, r.kind, true);
            probed << qMakePair(r, address);
            continue;
        }
        if (!remote_results.contains(address)) {
            QString problem;
            const QByteArray body = fetcher.get(QUrl(address), MAX_PICTURE_BYTES, &problem);
            if (problem.isEmpty())
                problem = picture_problem(body, r.slot);
            remote_results.insert(address, problem);
        }
        const QString problem = remote_results.value(address);
        if (!problem.isEmpty())
            fault(r.shown, r.line, QStringLiteral("picture %1 is in none of the folders, and %2 gives: %3").arg(r.relative, address, problem));
    }
    QString error;
    const QHash<QString, QString> results = probes.run(&error);
    // Here the probing itself failed, not a song. It goes into the error and not among the faults,
    // and the song results are dropped, while the faults found so far are kept.
    if (!error.isEmpty()) {
        out_.error = error;
        return;
    }
    // Two references to one file both stand in this list, so each catalogue line that names a bad
    // song gets its own fault.
    for (const auto& [r, input] : std::as_const(probed)) {
        const QString problem = results.value(input);
        if (problem.isEmpty())
            continue;
        const QString kind = r.kind == MediaKind::Sound ? QStringLiteral("sound") : QStringLiteral("song");
        // Tells a server address from a local path by how it begins. In the local case the lookup
        // below finds the file, as check_local() was only called with one the tree had.
        if (input.startsWith(QStringLiteral("http")))
            fault(r.shown, r.line, QStringLiteral("%1 %2 is in none of the folders, and at %3 %4").arg(kind, r.relative, input, problem));
        else
            fault(r.shown, r.line, QStringLiteral("%1 %2: %3").arg(kind, tree_.find(r.relative)->shown, problem));
    }
}

} // namespace

// Swaps the language marker, which is three characters long in either place: "game_en" gives
// "game_cy", "cy-promos" gives "en-promos". It works on the name alone and does not say whether
// such a catalogue exists.
QString other_language(const QString& name)
{
    if (name.endsWith(u"_en"))
        return name.chopped(3) + QStringLiteral("_cy");
    if (name.endsWith(u"_cy"))
        return name.chopped(3) + QStringLiteral("_en");
    if (name.startsWith(u"en-"))
        return QStringLiteral("cy-") + name.mid(3);
    if (name.startsWith(u"cy-"))
        return QStringLiteral("en-") + name.mid(3);
    return {};
}

// Keys of a language catalogue are compared as a set, other catalogues element by element in
// document order. Either way the faults are filed under the Welsh file and point to the English
// one in their text.
Faults compare_languages(const QString& en_shown, const QDomDocument& en, const QString& cy_shown, const QDomDocument& cy)
{
    Faults out;
    const auto fault = [&](const QString& file, int line, const QString& what) { out << Fault{file, line, what}; };
    const QDomElement cy_root = cy.documentElement();
    if (cy_root.tagName() == u"language") {
        // A repeated key keeps the line of its last appearance; repeats are check_language()'s
        // business.
        QMap<QString, int> en_keys, cy_keys;
        for (QDomElement e = en.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            en_keys.insert(e.tagName(), line_of(e));
        for (QDomElement e = cy_root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            cy_keys.insert(e.tagName(), line_of(e));
        for (auto k = en_keys.constBegin(); k != en_keys.constEnd(); ++k) {
            // A key the Welsh file lacks has no line there, so the fault goes to the root element.
            if (!cy_keys.contains(k.key()))
                fault(cy_shown, line_of(cy_root), QStringLiteral("lacks <%1>, which %2:%3 has").arg(k.key(), en_shown).arg(k.value()));
        }
        for (auto k = cy_keys.constBegin(); k != cy_keys.constEnd(); ++k) {
            if (!en_keys.contains(k.key()))
                fault(cy_shown, k.value(), QStringLiteral("<%1>, which %2 lacks").arg(k.key(), en_shown));
        }
        return out;
    }
    const auto a = structure(en);
    const auto b = structure(cy);
    // Runs to the longer of the two lists, so that a tail present in one language only is noticed:
    // with 10 entries in English and the same first 9 in Welsh, i = 9 reports that the Welsh file
    // ends early.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size() && a[i].first == b[i].first)
            continue;
        // Shows the last step of the path, with its attribute names: "storys/category[name]" is
        // shown as category[name].
        const auto shown = [](const QString& path) { return u'<' + path.section(u'/', -1) + u'>'; };
        if (i >= b.size())
            fault(cy_shown, line_of(cy_root), QStringLiteral("ends where %1:%2 goes on with %3").arg(en_shown).arg(a[i].second).arg(shown(a[i].first)));
        else if (i >= a.size())
            fault(cy_shown, b[i].second, QStringLiteral("%1 past the end of %2").arg(shown(b[i].first), en_shown));
        else
            fault(cy_shown, b[i].second, QStringLiteral("%1 where %2:%3 has %4: both languages must have the same structure")
                                             .arg(shown(b[i].first), en_shown)
                                             .arg(a[i].second)
                                             .arg(shown(a[i].first)));
        // Only the first difference is reported: one element too many shifts those behind it, and
        // each would then seem wrong.
        break;
    }
    return out;
}

// The Validator lives for this call alone, so tree and options need to last no longer than that.
Validation validate(const ContentTree& tree, const ValidateOptions& options)
{
    return Validator(tree, options).run();
}
