/*
 * Turns catalogue XML into DOM documents, reads values out of them and writes them back in one
 * settled form. The readers keep no state and lean on null QDom nodes: a lookup that finds nothing
 * gives a null node, whose text is empty, so callers need no test between steps. Writing goes the
 * other way, from the root element down through write_node into a stream writer, and gives an
 * empty array on failure.
 */
#include "core/catalogue/catalogue.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>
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

// On failure the result is a null document, so callers test isNull(). The error text is written
// only then; after a success the caller's string is as it was.
QDomDocument parse(const QByteArray& bytes, QString* error)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(bytes, &message, &line)) {
        if (error)
            *error = QStringLiteral("%1 (line %2)").arg(message).arg(line);
        return {};
    }
    return doc;
}

namespace {
// Recurses in document order. A node of a kind not handled here, such as a comment or a processing
// instruction, matches no branch and so leaves no trace in the output.
void write_node(QXmlStreamWriter& w, const QDomNode& node)
{
    if (node.isElement()) {
        const QDomElement e = node.toElement();
        w.writeStartElement(e.tagName());
        // QDom keeps attributes unordered: write them sorted, so the output is stable.
        const QDomNamedNodeMap attrs = e.attributes();
        QList<QDomAttr> sorted;
        for (int i = 0; i < attrs.count(); ++i)
            sorted << attrs.item(i).toAttr();
        std::sort(sorted.begin(), sorted.end(), [](const QDomAttr& a, const QDomAttr& b) { return a.name() < b.name(); });
        for (const QDomAttr& a : sorted)
            w.writeAttribute(a.name(), a.value());
        for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling())
            write_node(w, c);
        w.writeEndElement();
    } else if (node.isText() || node.isCDATASection()) {
        // A text of spaces only would be dropped when read back; CDATA keeps it. An empty one
        // writes nothing (it would turn <x/> into <x></x>, so the stored form would not settle).
        const QString value = node.nodeValue();
        if (value.isEmpty())
            return;
        if (value.trimmed().isEmpty()) {
            w.writeCDATA(value);
        } else {
            // A carriage return written as it is would read back as a line feed.
            const QStringList pieces = value.split(u'\r');
            // The split drops the carriage returns and the loop puts a reference before each piece
            // but the first: "a\rb" becomes a&#13;b. Text without one is a single piece, written
            // as it is.
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    w.writeEntityReference(QStringLiteral("#13"));
                w.writeCharacters(pieces[i]);
            }
        }
    } else if (node.isEntityReference()) {
        // The content takes the place of the reference, because the document type that would
        // declare the entity is not written.
        for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
            write_node(w, c);
    }
}
} // namespace

// Starting at the root element leaves out whatever stands before or after it. A null document has
// no root, so nothing is written and the result is empty too.
QByteArray serialise(const QDomDocument& doc)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(false);
    write_node(w, doc.documentElement());
    // The writer stops at text that is not Unicode (a lone surrogate, which some encodings
    // decode to): what it wrote by then would not parse.
    return w.hasError() ? QByteArray() : out;
}

} // namespace Catalogue
