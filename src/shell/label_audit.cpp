#include "shell/label_audit.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QRawFont>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

bool is_label(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// What the label shows: markup of a rich or styled Text read as such.
QString shown_text(const QQuickItem* item)
{
    QString text = item->property("displayText").isValid() ? item->property("displayText").toString()
                                                          : item->property("text").toString();
    const int format = item->property("textFormat").toInt();
    const bool plain = format == 0 /* PlainText */ || (format == 2 /* AutoText */ && !Qt::mightBeRichText(text));
    if (!plain)
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

QString path_of(const QQuickItem* item, const QQuickItem* root)
{
    QStringList names;
    for (const QQuickItem* at = item; at && at != root; at = at->parentItem())
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    return names.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : names.join(u'/');
}

void visit(QQuickItem* item, const QQuickItem* root, const QString& family, QStringList& out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (is_label(item)) {
        const QString text = shown_text(item);
        if (!text.trimmed().isEmpty()) {
            const QFont font = item->property("font").value<QFont>();
            const QString drawn = QFontInfo(font).family();
            QString missing;
            // The face itself, not the fallbacks Qt would take the character from.
            const QRawFont face = QRawFont::fromFont(font);
            for (const char32_t c : text.toUcs4())
                if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control && !face.supportsCharacter(c) &&
                    !missing.contains(QString::fromUcs4(&c, 1)))
                    missing += QString::fromUcs4(&c, 1);
            if (drawn != family)
                out << QStringLiteral("%1 \"%2\": drawn in %3, not %4").arg(path_of(item, root), text, drawn, family);
            else if (!missing.isEmpty())
                out << QStringLiteral("%1 \"%2\": %3 has no \"%4\"").arg(path_of(item, root), text, family, missing);
        }
    }
    for (QQuickItem* child : item->childItems())
        visit(child, root, family, out);
}

} // namespace

QStringList labels_not_in_app_font(QQuickItem* root)
{
    QStringList out;
    if (root)
        visit(root, root, QFontInfo(QGuiApplication::font()).family(), out);
    return out;
}
