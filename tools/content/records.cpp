/*
 * Prints tab-separated records, one to a line, about faults, about a root's kept generations, and
 * about the catalogues in source folders. All of them go through record_line(), whose escaping
 * lets a reader split on tabs and line ends. preview() writes each catalogue's rows and fields as
 * it parses them, with field_kind() sorting the values, and holds on to the documents so that
 * language pairs can be compared once all are read.
 */
#include "records.h"

#include "addresses.h"
#include "content_root.h"
#include "content_tree.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/description.h"
#include "media.h"
#include "validate.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

namespace {

// Line breaks are replaced before the other tags go, so "One<br/>Two" becomes "One · Two". The
// ampersand is decoded last: "&amp;lt;" ends as the text "&lt;", where decoding it first would
// turn it into "<".
QString plain_text(const QString& html)
{
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = Catalogue::safe_description(html);
    text.replace(breaks, QStringLiteral(" · "));
    text.remove(tags);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// What a field's value is, and where it lies in the tree.
QPair<QString, QString> field_kind(const QString& element, const QString& value)
{
    // The query is cut off first, so "cover.png?v=2" is judged by "cover.png".
    const MediaKind kind = media_kind(value.section(u'?', 0, 0));
    const bool remote = value.startsWith(QStringLiteral("http://")) || value.startsWith(QStringLiteral("https://"));
    QString relative;
    if (remote) {
        QString problem;
        relative = relative_under(value, picture_base(value), &problem);
        // An address that does not resolve under its picture base keeps its kind but gets no path.
        if (!problem.isEmpty())
            relative.clear();
    } else if (value.startsWith(u'/')) {
        relative = value.mid(1);
    }
    if (kind == MediaKind::Picture)
        return {QStringLiteral("picture"), relative};
    // A song's name counts only as an address or with a leading slash; otherwise it falls through
    // to description or text. A streamed song has no place in the tree, hence the empty path.
    if (kind == MediaKind::Song && (remote || value.startsWith(u'/')))
        return remote ? qMakePair(QStringLiteral("streamed"), QString()) : qMakePair(QStringLiteral("shipped"), relative);
    if (element.endsWith(QStringLiteral("_desc")))
        return {QStringLiteral("description"), QString()};
    return {QStringLiteral("text"), QString()};
}

// Kept for the comparison after the loop, when both languages of a pair have been read in whatever
// order they came.
struct Read {
    QString name;
    QString shown;
    QDomDocument doc;
};

} // namespace

QString record_line(const QStringList& fields)
{
    QStringList escaped;
    for (QString f : fields) {
        // The backslash has to come first, or those added for tabs and line ends would be doubled
        // in turn.
        f.replace(u'\\', QStringLiteral("\\\\"));
        f.replace(u'\t', QStringLiteral("\\t"));
        f.replace(u'\n', QStringLiteral("\\n"));
        f.replace(u'\r', QStringLiteral("\\r"));
        escaped << f;
    }
    return escaped.join(u'\t') + u'\n';
}

void write_fault_records(QTextStream& out, const Faults& faults)
{
    for (const Fault& f : faults)
        out << record_line({QStringLiteral("fault"), f.file, QString::number(std::max(f.line, 1)), f.what});
}

int history(const QString& root_path, QTextStream& out, QTextStream& err)
{
    const ContentRoot root(root_path);
    const int live = root.live();
    if (!live) {
        err << "pib-content history: " << root_path << " has no live generation\n";
        return 1;
    }
    out << record_line({QStringLiteral("live"), QString::number(live)});
    for (const int n : root.kept()) {
        GenerationRecord r;
        // A kept generation whose record cannot be read is left out, and the others are still
        // listed.
        if (!root.read_record(n, &r))
            continue;
        // Opens a block: the records after it belong to this generation until the next such line.
        out << record_line({QStringLiteral("generation"), QString::number(n)});
        out << record_line({QStringLiteral("published"), r.published});
        out << record_line({QStringLiteral("kind"), r.kind});
        out << record_line({QStringLiteral("by"), r.by});
        out << record_line({QStringLiteral("content-of"), QString::number(r.content_of)});
        out << record_line({QStringLiteral("previous"), QString::number(r.previous)});
        out << record_line({QStringLiteral("base-url"), r.base_url});
        for (const QString& s : r.sources)
            out << record_line({QStringLiteral("source"), s});
        for (const GenerationRecord::Stamp& s : r.stamps)
            out << record_line({QStringLiteral("timestamp"), s.relative, QString::number(s.from), QString::number(s.to)});
        for (const auto& [list, what] : {std::pair{&r.added, "added"}, std::pair{&r.changed, "changed"}, std::pair{&r.removed, "removed"}}) {
            for (const QString& f : *list)
                out << record_line({QString::fromLatin1(what), f});
        }
    }
    return 0;
}

int preview(const QStringList& folders, QTextStream& out, QTextStream& err)
{
    const ContentTree tree = read_tree(folders);
    // Faults in the tree end the command before any record is written, so the output is not left
    // half done.
    if (!tree.faults.isEmpty()) {
        for (const Fault& f : tree.faults)
            err << "pib-content preview: " << f.text() << "\n";
        return 1;
    }
    QMap<QString, Read> read;
    for (auto it = tree.files.constBegin(); it != tree.files.constEnd(); ++it) {
        const QString& relative = it.key();
        if (!relative.startsWith(u"xml/") || relative.count(u'/') != 1 || !relative.endsWith(u".xml"))
            continue;
        const QString name = relative.mid(4).chopped(4);
        if (!Catalogue::is_plain_name(name) || Catalogue::root_for(name).isEmpty() || name == u"versions")
            continue;
        QFile f(it->path);
        QString error;
        QDomDocument doc;
        // The size is tested before the file is opened. In both failing cases doc stays null and
        // is reported below.
        if (it->size > Catalogue::MAX_BYTES || !f.open(QIODevice::ReadOnly))
            error = QStringLiteral("cannot be read");
        else
            doc = Catalogue::parse(f.read(Catalogue::MAX_BYTES + 1), &error);
        // One unreadable catalogue does not stop the rest. It is not added to read, so it takes
        // part in no pair.
        if (doc.isNull()) {
            out << record_line({QStringLiteral("unreadable"), name, error});
            continue;
        }
        read.insert(name, {name, it->shown, doc});
        const QDomElement root = doc.documentElement();
        out << record_line({QStringLiteral("catalogue"), name, QString::number(Catalogue::timestamp(doc)), root.tagName()});
        // The rows in document order (a show, then its videos), a stack of our own.
        QStringList names;
        bool keys = false;
        for (const Catalogue::RowLimit& limit : Catalogue::row_limits(root.tagName())) {
            names << limit.row;
            // A "*" stands for any tag: the root's children are then the rows themselves, apart
            // from timestamp and season.
            keys = keys || limit.row == u"*";
        }
        QList<QDomElement> rows;
        if (keys) {
            for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
                if (e.tagName() != u"timestamp" && e.tagName() != u"season")
                    rows << e;
            }
        } else {
            QList<QDomElement> todo{root};
            while (!todo.isEmpty()) {
                const QDomElement e = todo.takeLast();
                if (names.contains(e.tagName()))
                    rows << e;
                QList<QDomElement> children;
                for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                    children << child;
                // Pushed in reverse so that the first child is taken first. For show A with videos
                // 1 and 2, then show B, the stack yields A, 1, 2, B.
                for (qsizetype i = children.size() - 1; i >= 0; --i)
                    todo << children[i];
            }
        }
        // Counts from 0 within a catalogue and ties each field record to its row.
        int index = 0;
        for (const QDomElement& row : std::as_const(rows)) {
            QStringList fields{QStringLiteral("row"), name, QString::number(index), row.tagName(), QString::number(std::max(row.lineNumber(), 0))};
            const QDomNamedNodeMap attrs = row.attributes();
            for (int i = 0; i < attrs.count(); ++i)
                fields << attrs.item(i).toAttr().name() + u'=' + attrs.item(i).toAttr().value();
            out << record_line(fields);
            if (keys) {
                // A row of this sort has no child fields to list, so its whole text is written as
                // one field.
                out << record_line({QStringLiteral("field"), name, QString::number(index), QStringLiteral("text"), QStringLiteral("text"), row.text(), QString()});
            } else {
                for (QDomElement e = row.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
                    if (!e.firstChildElement().isNull())
                        continue; // a row of its own (a show's videos)
                    const auto [kind, relative] = field_kind(e.tagName(), e.text().trimmed());
                    const QString value = kind == u"description" ? plain_text(e.text()) : e.text().trimmed();
                    // A description has been flattened by now and is written as plain text, so the
                    // kinds a reader meets here are picture, shipped, streamed and text.
                    out << record_line({QStringLiteral("field"), name, QString::number(index), e.tagName(),
                                        kind == u"description" ? QStringLiteral("text") : kind, value, relative});
                }
            }
            ++index;
        }
    }
    for (const Read& en : std::as_const(read)) {
        const QString cy = other_language(en.name);
        // Starting from the English name alone gives each pair one record. The contains() test
        // also keeps read[cy] below from inserting an empty entry.
        if (cy.isEmpty() || !(en.name.endsWith(u"_en") || en.name.startsWith(u"en-")) || !read.contains(cy))
            continue;
        const Faults differences = compare_languages(en.shown, en.doc, read[cy].shown, read[cy].doc);
        out << record_line({QStringLiteral("pair"), en.name, cy, differences.isEmpty() ? QStringLiteral("same") : QStringLiteral("differs")});
        for (const Fault& f : differences)
            out << record_line({QStringLiteral("difference"), en.name, cy, f.file, QString::number(std::max(f.line, 1)), f.what});
    }
    // Unreadable catalogues and differing languages are results to report, not failures, so the
    // status is still 0.
    return 0;
}
