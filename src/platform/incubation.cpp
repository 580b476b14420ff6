#include "platform/incubation.h"

#include <QTimer>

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
        scheduled_ = false;
        incubateFor(SLICE_MS);
        if (incubatingObjectCount() > 0)
            schedule();
    });
}
