// pib-content: checks content for the app and publishes it to a content root that the
// reference server (or any static file server) serves.
//
//   pib-content validate DIR... [--base-url URL] [--source-url URL] [--records]
//   pib-content publish SRC... ROOT --base-url URL [--source-url URL] [--keep N] [--by NAME]
//   pib-content rollback ROOT [--keep N] [--by NAME]
//   pib-content status ROOT
//   pib-content history ROOT
//   pib-content preview DIR...
//
// Exit status: 0 done (validate: no fault), 1 faults or refused (nothing changed), 2 wrong use.
#include "addresses.h"
#include "content_tree.h"
#include "publish.h"
#include "records.h"
#include "validate.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

const char* const USAGE =
    "Usage:\n"
    "  pib-content validate DIR... [--base-url URL] [--source-url URL] [--records]\n"
    "      Checks the catalogues in DIR/xml (several folders are one tree, the first holding a\n"
    "      path answering for it) as the app reads them, and every picture, song and sound they\n"
    "      name: in the folders, or else under URL (default: the address the catalogues name).\n"
    "      Each fault is one line, FILE:LINE: what is wrong. Nothing is changed.\n"
    "  pib-content publish SRC... ROOT --base-url URL [--source-url URL] [--keep N] [--by NAME]\n"
    "      Validates SRC and refuses it with any fault; otherwise writes a new generation of\n"
    "      ROOT with every address on the content server rewritten to URL, the timestamp of each\n"
    "      catalogue that changed since the live generation raised (and its row in the version\n"
    "      list, and the list's own), and makes it live in one step. Keeps the newest N\n"
    "      generations (default 5).\n"
    "  pib-content rollback ROOT [--keep N] [--by NAME]\n"
    "      Makes the generation live before the present content live again, as a new generation\n"
    "      with raised timestamps, so that devices take it.\n"
    "  pib-content status ROOT\n"
    "      The live generation: when and for which address it was published, what changed in it.\n"
    "  pib-content history ROOT\n"
    "      Every kept generation's record, as records (below).\n"
    "  pib-content preview DIR...\n"
    "      The entries of every catalogue and how the two languages' structures compare, as\n"
    "      records.\n"
    "\n"
    "  --by NAME         who publishes or rolls back, for the record (default: this user)\n"
    "  --records         faults as records: for programs, one a line, fields apart by tabs\n"
    "  --source-url URL  the address the sources' catalogues name the content server by\n"
    "                    (default: the base of their pictures' addresses)\n"
    "Exit status: 0 done, 1 faults or refused (nothing changed), 2 wrong use.\n";

// Its 2 is the exit status for wrong use, so main can return the call directly.
int usage(QTextStream& err, const QString& problem)
{
    err << "pib-content: " << problem << "\n" << USAGE;
    return 2;
}

} // namespace

// Reads the whole command line before doing any work, then branches on the command; each branch
// checks that it got the arguments it needs. Options may stand anywhere after the command, and one
// given twice takes the last value.
int main(int argc, char* argv[])
{
    // A write past a file size limit fails with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The event loops, processes and network requests in media.cpp need an application object, so
    // it comes before any command runs.
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err, QStringLiteral("no command"));
    // Looked for in all arguments before the command is read, so it wins over any wrong use, even
    // as the value of another option.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << USAGE;
        return 0;
    }
    // Whatever comes first is the command: with "--keep 3 publish" it is "--keep", and the end of
    // main refuses it as unknown.
    const QString command = args.takeFirst();

    QStringList positional;
    QString base_url, source_url, by;
    int keep = DEFAULT_KEEP;
    bool records = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        if (name == u"--records") {
            records = true;
            continue;
        }
        // Everything after the first = is the value, so --by=a=b gives a=b. In the other form the
        // next argument is taken, whatever it looks like; with none left the name is empty and
        // is_publisher_name judges it.
        if (name == u"--by" || name.startsWith(QStringLiteral("--by="))) {
            by = name.contains(u'=') ? name.section(u'=', 1) : (i + 1 < args.size() ? args[++i] : QString());
            if (!is_publisher_name(by))
                return usage(err, QStringLiteral("--by takes a name of 1 to 64 characters on one line"));
            continue;
        }
        // name may still carry its value here; both forms are split further down.
        const bool takes_value = name == u"--base-url" || name == u"--source-url" || name == u"--keep" ||
                                 name.startsWith(QStringLiteral("--base-url=")) ||
                                 name.startsWith(QStringLiteral("--source-url=")) || name.startsWith(QStringLiteral("--keep="));
        // A single dash does not make an option: -x is taken as a folder name.
        if (!name.startsWith(QStringLiteral("--"))) {
            positional << name;
            continue;
        }
        if (!takes_value)
            return usage(err, QStringLiteral("unknown option %1").arg(name));
        // After this, name is the bare option and value its value, whichever form was used; the
        // tests below rely on that.
        if (name.contains(u'=')) {
            value = name.section(u'=', 1);
            name = name.section(u'=', 0, 0);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return usage(err, QStringLiteral("%1 needs a value").arg(name));
        }
        if (name == u"--keep") {
            bool ok = false;
            keep = value.toInt(&ok);
            // toInt sets ok to false for text and for numbers too big for an int. One generation
            // alone would leave rollback nothing to go back to, so 2 is the least.
            if (!ok || keep < 2 || keep > MAX_KEEP)
                return usage(err, QStringLiteral("--keep takes a number from 2 to %1").arg(MAX_KEEP));
        } else {
            // An empty answer means the address is accepted. Checking here stops a bad address
            // before any folder is read.
            if (const QString problem = base_url_problem(value); !problem.isEmpty())
                return usage(err, QStringLiteral("%1 %2: %3").arg(name, value, problem));
            (name == u"--base-url" ? base_url : source_url) = value;
        }
    }

    if (command == u"validate") {
        if (positional.isEmpty())
            return usage(err, QStringLiteral("validate needs a folder"));
        const Validation v = validate(read_tree(positional), {base_url, source_url, {}});
        if (records)
            write_fault_records(out, v.faults);
        else
            for (const Fault& f : v.faults)
                out << f.text() << "\n";
        // Sent before anything is written to err, so that the count follows the faults where both
        // streams go to one place.
        out.flush();
        // Tested before the faults: a run with both an error and faults ends with 2, not 1.
        if (!v.error.isEmpty()) {
            err << "pib-content validate: " << v.error << "\n";
            return 2;
        }
        if (!v.faults.isEmpty()) {
            err << "pib-content validate: " << v.faults.size() << (v.faults.size() == 1 ? " fault\n" : " faults\n");
            return 1;
        }
        return 0;
    }
    if (command == u"publish") {
        // The last argument is the root and the ones before it are sources: "a b r" gives sources
        // a and b and root r.
        if (positional.size() < 2)
            return usage(err, QStringLiteral("publish needs a source folder and the root"));
        if (base_url.isEmpty())
            return usage(err, QStringLiteral("publish needs --base-url URL, the address the content is served at"));
        // Must come out before positional is passed on, or the root would be taken for a source as
        // well.
        const QString root = positional.takeLast();
        return publish({positional, root, base_url, source_url, keep, by}, out, err);
    }
    // validate and publish have returned by now, so this concerns the remaining commands.
    if (records)
        return usage(err, QStringLiteral("--records is for validate"));
    if (command == u"preview") {
        if (positional.isEmpty())
            return usage(err, QStringLiteral("preview needs a folder"));
        // An option is noticed by its changed value, so --keep with the default number passes.
        if (!base_url.isEmpty() || !source_url.isEmpty() || !by.isEmpty() || keep != DEFAULT_KEEP)
            return usage(err, QStringLiteral("preview takes folders alone"));
        return preview(positional, out, err);
    }
    if (command == u"rollback" || command == u"status" || command == u"history") {
        if (positional.size() != 1)
            return usage(err, QStringLiteral("%1 takes the root alone").arg(command));
        // rollback makes a new generation, so it may take --keep and --by; status and history take
        // neither.
        if (!base_url.isEmpty() || !source_url.isEmpty() || (command != u"rollback" && (keep != DEFAULT_KEEP || !by.isEmpty())))
            return usage(err, QStringLiteral("%1 takes no address").arg(command));
        if (command == u"history")
            return history(positional.first(), out, err);
        return command == u"status" ? status(positional.first(), out, err) : rollback(positional.first(), keep, by, out, err);
    }
    return usage(err, QStringLiteral("unknown command %1").arg(command));
}
