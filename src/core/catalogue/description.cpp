#include "core/catalogue/description.h"

#include <QHash>

namespace Catalogue {

namespace {

// The character a reference names ("amp", "#39", "#x2019"); a null QChar when it is not one we
// read, or names a control character or a lone surrogate.
QString referenced(QStringView name)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xa0))},
        {QStringLiteral("rsquo"), QString(QChar(0x2019))}, {QStringLiteral("lsquo"), QString(QChar(0x2018))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))},
    };
    if (!name.startsWith(u'#'))
        return named.value(name.toString());
    bool ok = false;
    const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                               : name.mid(1).toUInt(&ok, 10);
    if (!ok || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || (code < 0x20 && code != '\n' && code != '\t')
        || code == 0x7f)
        return {};
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

void append_escaped(QString& out, QStringView text)
{
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
}

} // namespace

QString safe_description(const QString& html)
{
    QString out;
    int shown = 0; // characters of text written
    int tags = 0;  // tags written
    bool bold = false;
    const qsizetype n = html.size();
    qsizetype i = 0;
    auto add_text = [&](QStringView text) {
        const qsizetype room = MAX_DESCRIPTION_CHARS - shown;
        if (text.size() > room) {
            // Never between the two halves of a character outside the BMP (an emoji).
            const bool splits = room > 0 && text[room - 1].isHighSurrogate() && text[room].isLowSurrogate();
            append_escaped(out, text.first(splits ? room - 1 : room));
            out += QChar(0x2026);
            shown = MAX_DESCRIPTION_CHARS + 1;
            return;
        }
        append_escaped(out, text);
        shown += int(text.size());
    };
    while (i < n && shown <= MAX_DESCRIPTION_CHARS) {
        const QChar c = html[i];
        // A "<" opens a tag only before a name, "/", "!" or "?"; otherwise it is text.
        const QChar after = i + 1 < n ? html[i + 1] : QChar();
        if (c == u'<' && (after.isLetter() || after == u'/' || after == u'!' || after == u'?')) {
            // A tag runs to the next ">"; a "<" without one is text.
            const qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0) {
                add_text(QStringView(html).mid(i));
                break;
            }
            QStringView tag = QStringView(html).mid(i + 1, end - i - 1).trimmed();
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag = tag.mid(1).trimmed();
            qsizetype name_end = 0;
            while (name_end < tag.size() && tag[name_end].isLetterOrNumber())
                ++name_end;
            const QString name = tag.first(name_end).toString().toLower();
            if (tags >= MAX_DESCRIPTION_TAGS) {
                // Past the cap, markup is dropped: the text stays, as it is.
            } else if (name == u"br") {
                out += QLatin1String("<br/>");
                ++tags;
            } else if (name == u"b" && closing != !bold) {
                // Bold does not nest: a second <b> or a stray </b> changes nothing.
                out += closing ? QLatin1String("</b>") : QLatin1String("<b>");
                bold = !closing;
                ++tags;
            }
            i = end + 1;
        } else if (c == u'&') {
            const qsizetype end = html.indexOf(u';', i + 1);
            const QString ch = end > i + 1 && end - i <= 10 ? referenced(QStringView(html).mid(i + 1, end - i - 1))
                                                            : QString();
            if (ch.isEmpty()) {
                add_text(u"&");
                ++i;
            } else {
                add_text(ch);
                i = end + 1;
            }
        } else {
            qsizetype next = i;
            while (next < n && html[next] != u'<' && html[next] != u'&')
                ++next;
            if (next == i) // a "<" that opens no tag
                ++next;
            add_text(QStringView(html).mid(i, next - i));
            i = next;
        }
    }
    if (bold)
        out += QLatin1String("</b>");
    return out;
}

} // namespace Catalogue
