#include "core/catalogue/catalogue.h"

#include "core/diagnostics.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Catalogue {

// The whole trimmed text must be a decimal int: " 42 " gives 42, while "42px", "4.5" and
// "3000000000" (past the int range) give 0. A caller cannot tell a real 0 from an unreadable one.
int to_int(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// item(0) of an empty list is a null node, which is how a missing key becomes "". The search
// covers every depth, so the first match in document order wins even when it sits inside a row.
QString text(const QDomDocument& doc, const QString& key)
{
    return doc.elementsByTagName(key).item(0).toElement().text();
}

QVariantMap texts(const QDomDocument& doc)
{
    QVariantMap out;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (!out.contains(e.tagName()))
            out.insert(e.tagName(), e.text());
    return out;
}

int number(const QDomDocument& doc, const QString& key)
{
    return to_int(text(doc, key));
}

namespace {
// The elements are handles to the document's own nodes, not copies: a change made through one of
// them changes the document.
QList<QDomElement> to_list(const QDomNodeList& nodes)
{
    QList<QDomElement> out;
    out.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i)
        out << nodes.item(i).toElement();
    return out;
}
} // namespace

QList<QDomElement> rows(const QDomDocument& doc, const QString& name)
{
    return to_list(doc.elementsByTagName(name));
}

QList<QDomElement> rows(const QDomElement& parent, const QString& name)
{
    return to_list(parent.elementsByTagName(name));
}

// Unlike rows, this does not go deeper: for <a><b/><c><b/></c></a>, children(a, "b") gives one
// element and rows(a, "b") gives two.
QList<QDomElement> children(const QDomElement& parent, const QString& name)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        out << e;
    return out;
}

QString field(const QDomElement& row, const QString& name)
{
    return row.firstChildElement(name).text();
}

QString attribute(const QDomElement& row, const QString& name)
{
    return row.attribute(name);
}

// The name is the file name without folder and extension, and case counts. Both languages of a
// catalogue share one root. For an unknown name the empty answer makes CheckXMLUpdate::take_reply
// use the local copy's root instead.
QString root_for(const QString& name)
{
    static const QHash<QString, QString> roots{
        {QStringLiteral("versions"), QStringLiteral("versions")},
        {QStringLiteral("language_en"), QStringLiteral("language")},
        {QStringLiteral("language_cy"), QStringLiteral("language")},
        {QStringLiteral("en-vod"), QStringLiteral("videos")},
        {QStringLiteral("cy-vod"), QStringLiteral("videos")},
        {QStringLiteral("game_en"), QStringLiteral("games")},
        {QStringLiteral("game_cy"), QStringLiteral("games")},
        {QStringLiteral("story_en"), QStringLiteral("storys")},
        {QStringLiteral("story_cy"), QStringLiteral("storys")},
        {QStringLiteral("promo_en"), QStringLiteral("promos")},
        {QStringLiteral("promo_cy"), QStringLiteral("promos")},
    };
    return roots.value(name);
}

// The anchored pattern must cover the whole name: "game_en" passes, "game_en.xml" and "../game_en"
// do not, since dots and slashes are outside the set.
bool is_plain_name(const QString& name)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return plain.match(name).hasMatch();
}

QList<RowLimit> row_limits(const QString& root)
{
    // The carousel shows a handful of slides; the lists scroll a few thousand entries.
    static const QHash<QString, QList<RowLimit>> limits{
        {QStringLiteral("promos"), {{QStringLiteral("promo"), 20}}},
        {QStringLiteral("videos"), {{QStringLiteral("show"), 200}, {QStringLiteral("video"), 2000}}},
        {QStringLiteral("games"), {{QStringLiteral("game"), 2000}}},
        {QStringLiteral("storys"), {{QStringLiteral("category"), 200}, {QStringLiteral("story"), 2000}}},
        {QStringLiteral("versions"), {{QStringLiteral("version"), 100}}},
        {QStringLiteral("language"), {{QStringLiteral("*"), 500}}},
    };
    return limits.value(root);
}

namespace {

// Reads the document's structure only, stopping at the first element deeper than MAX_DEPTH
// (its line in *line). Other faults are left to the parser proper, which reports them.
bool within_depth(const QByteArray& bytes, int* line)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > MAX_DEPTH) {
                *line = int(reader.lineNumber());
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

void drop_rows_past_limits(QDomDocument& doc, QStringList& notes)
{
    const QDomElement root = doc.documentElement();
    for (const RowLimit& limit : row_limits(root.tagName())) {
        QList<QDomElement> found;
        if (limit.row == u"*") {
            for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                found << e;
        } else {
            found = rows(doc, limit.row);
        }
        if (found.size() <= limit.max)
            continue;
        for (qsizetype i = limit.max; i < found.size(); ++i)
            found[i].parentNode().removeChild(found[i]);
        notes << QStringLiteral("[catalogue] <%1>: kept the first %2 of %3 %4 rows")
                     .arg(root.tagName())
                     .arg(limit.max)
                     .arg(found.size())
                     .arg(limit.row == u"*" ? QStringLiteral("key") : limit.row);
    }
}

} // namespace

QDomDocument parse(const QByteArray& bytes, QString* error, QStringList* notes, int* error_line)
{
    int line = 0;
    if (error_line)
        *error_line = 0;
    if (!within_depth(bytes, &line)) {
        if (error)
            *error = QStringLiteral("elements nested deeper than %1").arg(MAX_DEPTH);
        if (error_line)
            *error_line = line;
        return {};
    }
    QDomDocument doc;
    QString message;
    if (!doc.setContent(bytes, &message, &line)) {
        if (error)
            *error = QStringLiteral("%1 (line %2)").arg(message).arg(line);
        if (error_line)
            *error_line = line;
        return {};
    }
    QStringList dropped;
    drop_rows_past_limits(doc, dropped);
    if (notes) {
        *notes << dropped;
    } else {
        for (const QString& note : std::as_const(dropped))
            trace(note);
    }
    return doc;
}

namespace {

void write_text(QXmlStreamWriter& w, const QString& value)
{
    // A text of spaces only would be dropped when read back; CDATA keeps it. An empty one
    // writes nothing (it would turn <x/> into <x></x>, so the stored form would not settle).
    if (value.isEmpty())
        return;
    if (value.trimmed().isEmpty()) {
        w.writeCDATA(value);
        return;
    }
    // A carriage return written as it is would read back as a line feed.
    const QStringList pieces = value.split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        w.writeCharacters(pieces[i]);
    }
}

void write_start(QXmlStreamWriter& w, const QDomElement& e)
{
    w.writeStartElement(e.tagName());
    // QDom keeps attributes unordered: write them sorted, so the output is stable.
    const QDomNamedNodeMap attrs = e.attributes();
    QList<QDomAttr> sorted;
    for (int i = 0; i < attrs.count(); ++i)
        sorted << attrs.item(i).toAttr();
    std::sort(sorted.begin(), sorted.end(), [](const QDomAttr& a, const QDomAttr& b) { return a.name() < b.name(); });
    for (const QDomAttr& a : sorted)
        w.writeAttribute(a.name(), a.value());
}

// Walks the tree with a stack of its own, never by recursion: elements with their attributes,
// texts and CDATA as text, entity references by their content; nothing else.
void write_tree(QXmlStreamWriter& w, const QDomElement& root)
{
    QList<QDomNode> open; // elements and entity references whose children are being written
    QDomNode node = root;
    while (true) {
        if (node.isElement()) {
            write_start(w, node.toElement());
            if (node.hasChildNodes()) {
                open << node;
                node = node.firstChild();
                continue;
            }
            w.writeEndElement();
        } else if (node.isText() || node.isCDATASection()) {
            write_text(w, node.nodeValue());
        } else if (node.isEntityReference() && node.hasChildNodes()) {
            open << node;
            node = node.firstChild();
            continue;
        }
        // On to the next sibling, closing what ends on the way.
        while (true) {
            if (open.isEmpty())
                return;
            const QDomNode next = node.nextSibling();
            if (!next.isNull()) {
                node = next;
                break;
            }
            node = open.takeLast();
            if (node.isElement())
                w.writeEndElement();
        }
    }
}

} // namespace

QByteArray serialise(const QDomDocument& doc)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(false);
    if (!doc.documentElement().isNull())
        write_tree(w, doc.documentElement());
    // The writer stops at text that is not Unicode (a lone surrogate, which some encodings
    // decode to): what it wrote by then would not parse.
    return w.hasError() ? QByteArray() : out;
}

} // namespace Catalogue
