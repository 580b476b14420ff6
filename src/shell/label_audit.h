#pragma once

#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QQuickItem;

// A label on show: a shown Text, TextInput or TextEdit with something to read.
struct ShownLabel {
    // The objectNames on the way from the root, then the label's own (or its place among its
    // parent's children): the same for the same label in either language, and for the labels
    // of one kind (the back button of every list, each entry of a list).
    QString kind;
    QString text; // as shown: markup read
    QFont font;
    int pixel_size = 0; // as drawn, after any fitting
};
QList<ShownLabel> shown_labels(QQuickItem* root);

// The labels that are not drawn in the app's font: their font resolves to another family, or
// their text holds a character that the app's font lacks (drawn from a fallback face). One
// line each, naming the label's kind, its text and the face it would be drawn in.
QStringList labels_not_in_app_font(const QList<ShownLabel>& labels);

// Labels of one kind drawn at one size: gathers the labels of several pictures (both
// languages of a screen, every screen) and names each kind drawn at more than one size.
class LabelSizes {
public:
    void add(const QString& picture, const QList<ShownLabel>& labels);
    // One line a kind: its sizes, each with the first picture and text drawn at it.
    QStringList uneven() const;

private:
    QMap<QString, QMap<int, QString>> seen_; // kind -> size -> "picture: text"
};
