#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;

// Labels of a live item tree that are not drawn in the app's font: every shown Text, TextInput
// and TextEdit whose font resolves to another family, or whose text holds a character that the
// app's font lacks (drawn from a fallback face). One line each, naming the label by the
// objectNames on its way from root, its text and the face it would be drawn in.
QStringList labels_not_in_app_font(QQuickItem* root);
