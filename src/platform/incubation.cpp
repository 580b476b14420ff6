/*
 * Drives QML's asynchronous object creation from zero-delay timers, and tells whether a scene is
 * still being built. A nonzero count of incubating objects starts the slices, and each slice
 * queues the next until none is left.
 */
#include "platform/incubation.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {
bool loading(QQuickItem* item)
{
    if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2) // Loader.Loading
        return true;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        if (loading(child))
            return true;
    return false;
}
} // namespace

bool views_being_built(QQuickItem* top)
{
    if (!top)
        return false;
    QQmlEngine* engine = qmlEngine(top);
    if (QQuickWindow* window = top->window())
        top = window->contentItem();
    // A window's content item may have no engine of its own, so its first child is asked instead.
    if (!engine && !top->childItems().isEmpty())
        engine = qmlEngine(top->childItems().constFirst());
    QQmlIncubationController* incubation = engine ? engine->incubationController() : nullptr;
    return (incubation && incubation->incubatingObjectCount() > 0) || loading(top);
}

SlicedIncubation::SlicedIncubation(QObject* parent) : QObject(parent) {}

void SlicedIncubation::incubatingObjectCountChanged(int count)
{
    if (count > 0)
        schedule();
}

// One slice per pass of the event loop, queued behind what is already waiting.
void SlicedIncubation::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the slice, so that a count change during it can queue the next one; the
        // call below then does nothing.
        scheduled_ = false;
        incubateFor(SLICE_MS);
        if (incubatingObjectCount() > 0)
            schedule();
    });
}
