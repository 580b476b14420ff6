#pragma once

#include <QObject>
#include <QQmlIncubationController>

class QQuickItem;

// Builds what QML makes asynchronously (a screen's view, the delegates inside it) in short
// slices from the event loop, so that frames, input and timers run between them. In place of
// the window's own controller, whose slices are a third of a frame or more each.
class SlicedIncubation : public QObject, public QQmlIncubationController {
    Q_OBJECT
public:
    static constexpr int SLICE_MS = 3;

    explicit SlicedIncubation(QObject* parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void schedule();

    bool scheduled_ = false;
};

// Whether the views under top (its window's, when it has one) are still being built: an object
// of its engine incubating, or a loader under it reading or making its view.
bool views_being_built(QQuickItem* top);
