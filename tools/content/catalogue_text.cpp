/*
 * Changes timestamps in catalogue text and converts version lists between XML and rows. The
 * timestamp edit uses an XML reader only to find character offsets and then splices the original
 * string, so nothing is serialised again. A version list is instead rebuilt from its rows, and
 * keeps only what VersionList holds.
 */
#include "catalogue_text.h"

#include "core/catalogue/catalogue.h"

#include <QXmlStreamReader>

QString with_timestamp(const QString& text, int timestamp)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The root is depth 1, so a timestamp nested inside a row (depth 3 or more) is passed
        // over. The increment comes first in the condition because it must run for each start
        // element.
        if (++depth != 2 || reader.name() != u"timestamp")
            continue;
        // Offsets are in characters of the text: just past the start tag, then past the end tag.
        const qsizetype open_end = reader.characterOffset();
        reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (reader.hasError())
            return text;
        const qsizetype close_end = reader.characterOffset();
        const QString value = QString::number(timestamp);
        // Equal offsets mean that no end tag was read; an empty pair of tags differs by the 12
        // characters of its end tag and is handled below.
        if (close_end == open_end) { // <timestamp/>
            const qsizetype tag = text.lastIndexOf(u'<', open_end - 1);
            return text.left(tag) + QStringLiteral("<timestamp>") + value + QStringLiteral("</timestamp>") +
                   text.mid(open_end);
        }
        // With "<timestamp>5</timestamp>", open_end is 11, close_end 24 and close_start 12, so
        // only the "5" is replaced.
        const qsizetype close_start = text.lastIndexOf(QStringLiteral("</"), close_end - 1);
        return text.left(open_end) + value + text.mid(close_start);
    }
    // Also reached when the XML breaks before a timestamp is found, since an error ends the loop.
    return text;
}

VersionList read_version_list(const QByteArray& bytes)
{
    VersionList list;
    QStringList notes; // rows past the limits: the validator has reported them
    const QDomDocument doc = Catalogue::parse(bytes, nullptr, &notes);
    list.timestamp = Catalogue::timestamp(doc);
    for (const QDomElement& row : Catalogue::rows(doc, QStringLiteral("version"))) {
        const QString name = Catalogue::attribute(row, QStringLiteral("xml"));
        if (Catalogue::is_plain_name(name))
            list.rows << VersionRow{name, Catalogue::to_int(Catalogue::attribute(row, QStringLiteral("timestamp")))};
    }
    return list;
}

// Names go into the attribute unescaped, so they must hold no quote, "&" or "<".
QByteArray version_list_text(const VersionList& list)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<versions>\n  <timestamp>%1</timestamp>\n")
                       .arg(list.timestamp);
    for (const VersionRow& row : list.rows)
        text += QStringLiteral("  <version xml=\"%1\" timestamp=\"%2\"/>\n").arg(row.name).arg(row.timestamp);
    text += QStringLiteral("</versions>\n");
    return text.toUtf8();
}
