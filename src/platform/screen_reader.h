#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QQuickItem;

// What a screen reader finds under an item of a Qt Quick scene, read through Qt's
// accessibility interface: every box (a dialog) and control (a shown item whose accessible
// role is one a person acts on) with its role and name, and the faults: a control without a name, and a place that
// takes a touch or a click (a mouse or touch area, a pointer handler's item) that is in no
// control and has no accessible name of its own (a picture a child drags things on, say, is
// named as a graphic). A touch area that is nothing of its own (a modal layer's guard, a
// watcher that passes the pointer on to named controls) says so with Accessible.ignored.
namespace ScreenReader {

struct Control {
    QString role; // as Qt names it: "Button", "CheckBox", "EditableText", ...
    QString name;
    QString where; // the item's path of object names
};

struct Reading {
    QList<Control> controls; // with the dialogs, in the scene's order
    QStringList faults;      // "no name: <where>", "no control: <where>"
    // One line per control ("Button: Sign in"), then one per fault.
    QString text() const;
};

// Switches Qt's accessibility on (as a screen reader would) and reads the scene under root.
Reading read(QQuickItem* root);

} // namespace ScreenReader
