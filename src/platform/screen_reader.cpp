/*
 * Walks the visible items under a root, parents before children, and collects the controls a
 * screen reader would announce and the places it could not explain. read() turns accessibility on
 * and starts the Walk; visit() asks an item's accessible interface for its role and name, and
 * carries down whether a control encloses the item. Quick's own types are recognised by class name
 * through the meta-object, with no need of Qt's private headers. Reading::text() turns the result
 * into lines.
 */
#include "platform/screen_reader.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QQuickItem>

namespace ScreenReader {
namespace {

// The roles of things a person acts on.
bool is_control(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::ListItem:
        return true;
    default:
        return false;
    }
}

// The item's Accessible attached object, when QML gave it one.
QObject* attached(const QQuickItem* item)
{
    // Qt makes the attached object a child of its item, so the children are searched.
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

bool ignored(const QQuickItem* item)
{
    const QObject* a = attached(item);
    return a && a->property("ignored").toBool();
}

// Takes a press or a pointer of its own: a mouse, touch or pinch area, or the item of an
// enabled pointer handler.
bool takes_pointer(const QQuickItem* item)
{
    if (!item->isEnabled())
        return false;
    if (item->inherits("QQuickMouseArea") || item->inherits("QQuickMultiPointTouchArea") ||
        item->inherits("QQuickPinchArea"))
        return true;
    for (const QObject* child : item->children())
        if (child->inherits("QQuickPointerHandler") && child->property("enabled").toBool())
            return true;
    return false;
}

QString path_of(const QQuickItem* item, const QQuickItem* root)
{
    QStringList names;
    for (const QQuickItem* at = item; at && at != root; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    }
    // QML types carry a generated suffix: Button_QMLTYPE_12 becomes Button. An unnamed one in
    // "form" under "login" gives login/form/Button, and with no names on the way just Button.
    const QString type = QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0);
    return names.isEmpty() ? type : names.join(u'/') + (item->objectName().isEmpty() ? u'/' + type : QString());
}

struct Walk {
    const QQuickItem* root;
    Reading reading;

    void visit(QQuickItem* item, bool in_named_control)
    {
        // A hidden or fully transparent item hides its whole subtree, so nothing below it is
        // visited.
        if (!item->isVisible() || qFuzzyIsNull(item->opacity()))
            return;
        // inside passes down to the children; named covers this item alone.
        bool inside = in_named_control;
        bool named = false;
        if (attached(item) && !ignored(item)) {
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item)) {
                const QAccessible::Role role = face->role();
                named = !face->text(QAccessible::Name).trimmed().isEmpty();
                // A box is read by its title before its controls.
                if (role == QAccessible::Dialog) {
                    const QString name = face->text(QAccessible::Name).trimmed();
                    reading.controls << Control{QStringLiteral("Dialog"), name, path_of(item, root)};
                    if (name.isEmpty())
                        reading.faults << QStringLiteral("no name: ") + path_of(item, root);
                } else if (is_control(role)) {
                    const QString name = face->text(QAccessible::Name).trimmed();
                    reading.controls << Control{QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role)),
                                                name, path_of(item, root)};
                    if (name.isEmpty())
                        reading.faults << QStringLiteral("no name: ") + path_of(item, root);
                    // Touch areas that a control is built from are part of it and raise no fault.
                    // A dialog does not set this, so a bare touch area within one is still
                    // reported.
                    inside = true;
                }
            }
        }
        if (!inside && !named && takes_pointer(item) && !ignored(item))
            reading.faults << QStringLiteral("no control: ") + path_of(item, root);
        for (QQuickItem* child : item->childItems())
            visit(child, inside);
    }
};

} // namespace

QString Reading::text() const
{
    QString out;
    for (const Control& c : controls)
        out += c.role + QStringLiteral(": ") + c.name + u'\n';
    // Only the kind is put in capitals: "no name: login/ok" becomes "NO NAME: login/ok".
    for (const QString& fault : faults)
        out += fault.toUpper().section(u':', 0, 0) + u':' + fault.section(u':', 1) + u'\n';
    return out;
}

Reading read(QQuickItem* root)
{
    if (!QAccessible::isActive())
        QAccessible::setActive(true);
    Walk walk{root, {}};
    // A null root gives an empty reading.
    if (root)
        walk.visit(root, false);
    return walk.reading;
}

} // namespace ScreenReader
