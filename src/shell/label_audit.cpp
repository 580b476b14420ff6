/*
 * Walks a tree of Qt Quick items, records the labels on show, and checks the records for text
 * outside the app's font and for one kind of label drawn at several sizes. labels_not_in_app_font
 * judges a list at once, while LabelSizes gathers over several add calls and reports in uneven.
 * The path built by kind_of ties the same label together across pictures.
 */
#include "shell/label_audit.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QJSValue>
#include <QQuickItem>
#include <QRawFont>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// These classes are private to Qt Quick, so they are matched by name; inherits also accepts types
// derived from them.
bool is_label(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// What the label shows: markup of a rich or styled Text read as such.
QString shown_text(const QQuickItem* item)
{
    // A TextInput has displayText, which is masked in a password field; items without it give
    // their text.
    QString text = item->property("displayText").isValid() ? item->property("displayText").toString()
                                                          : item->property("text").toString();
    // An item without textFormat gives an invalid QVariant, hence 0, and counts as plain.
    const int format = item->property("textFormat").toInt();
    const bool plain = format == 0 /* PlainText */ || (format == 2 /* AutoText */ && !Qt::mightBeRichText(text));
    if (!plain)
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// The size a Text is drawn at (fontInfo follows its fitting); a field's own.
int drawn_pixel_size(const QQuickItem* item, const QFont& font)
{
    const QVariant info = item->property("fontInfo");
    if (info.isValid()) {
        const QJSValue value = info.value<QJSValue>();
        if (value.hasProperty(QStringLiteral("pixelSize")))
            return value.property(QStringLiteral("pixelSize")).toInt();
    }
    // This is -1 when the font was sized in points.
    return font.pixelSize();
}

QString kind_of(const QQuickItem* item, const QQuickItem* root)
{
    QStringList names;
    // An unnamed label that is the third child of "row" inside "list" starts as "#2" and ends as
    // "list/row/#2". Unnamed ancestors are skipped, and the root's own name is left out.
    if (item->objectName().isEmpty() && item->parentItem())
        names << QStringLiteral("#%1").arg(item->parentItem()->childItems().indexOf(item));
    for (const QQuickItem* at = item; at && at != root; at = at->parentItem())
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    return names.join(u'/');
}

void visit(QQuickItem* item, const QQuickItem* root, QList<ShownLabel>& out)
{
    // Ends the whole branch: children of a hidden or fully transparent item do not show either.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (is_label(item)) {
        const QString text = shown_text(item);
        if (!text.trimmed().isEmpty()) {
            const QFont font = item->property("font").value<QFont>();
            out << ShownLabel{kind_of(item, root), text, font, drawn_pixel_size(item, font)};
        }
    }
    for (QQuickItem* child : item->childItems())
        visit(child, root, out);
}

} // namespace

QList<ShownLabel> shown_labels(QQuickItem* root)
{
    QList<ShownLabel> out;
    if (root)
        visit(root, root, out);
    return out;
}

QStringList labels_not_in_app_font(const QList<ShownLabel>& labels)
{
    // QFontInfo gives the family really used, where QFont gives the one asked for.
    const QString family = QFontInfo(QGuiApplication::font()).family();
    QStringList out;
    for (const ShownLabel& label : labels) {
        const QString drawn = QFontInfo(label.font).family();
        if (drawn != family) {
            out << QStringLiteral("%1 \"%2\": drawn in %3, not %4").arg(label.kind, label.text, drawn, family);
            continue;
        }
        // The face itself, not the fallbacks Qt would take a character from.
        const QRawFont face = QRawFont::fromFont(label.font);
        QString missing;
        // Taken as whole code points, so a character outside the basic plane is looked up once and
        // not as two surrogates.
        for (const char32_t c : label.text.toUcs4()) {
            const QString letter = QString::fromUcs4(&c, 1);
            if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control && !face.supportsCharacter(c) &&
                !missing.contains(letter))
                missing += letter;
        }
        if (!missing.isEmpty())
            out << QStringLiteral("%1 \"%2\": %3 has no \"%4\"").arg(label.kind, label.text, family, missing);
    }
    return out;
}

void LabelSizes::add(const QString& picture, const QList<ShownLabel>& labels)
{
    for (const ShownLabel& label : labels) {
        QMap<int, QString>& sizes = seen_[label.kind];
        // The first label seen at a size stays as its example.
        if (!sizes.contains(label.pixel_size))
            sizes.insert(label.pixel_size, picture + QStringLiteral(": \"") + label.text.simplified() + u'"');
    }
}

QStringList LabelSizes::uneven() const
{
    QStringList out;
    for (auto kind = seen_.cbegin(); kind != seen_.cend(); ++kind) {
        // A kind seen at 24 px in two pictures and at 22 px in a third holds two sizes and gives
        // one line, 22 before 24, as QMap sorts its keys.
        if (kind->size() < 2)
            continue;
        QStringList sizes;
        for (auto size = kind->cbegin(); size != kind->cend(); ++size)
            sizes << QStringLiteral("%1 px (%2)").arg(size.key()).arg(size.value());
        out << kind.key() + QStringLiteral(": ") + sizes.join(QStringLiteral(", "));
    }
    return out;
}
