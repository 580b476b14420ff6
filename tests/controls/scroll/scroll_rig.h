#pragma once

#include "controls/scroll/ios_scroll_area.h"
#include "controls/scroll/scroll_item.h"
#include "platform/manual_clock.h"

#include <QList>
#include <QObject>
#include <QPointF>

// An enabled area over a larger item in one layout, driven by a manual clock.
// Positions in the tests are offsets from the item's rest position (zero).
struct ScrollRig {
    static constexpr QRectF WINDOW{20, 100, 600, 800};

    ManualClock clock;
    QObject layout;
    ScrollItem* item;
    IOSScrollArea* area;

    explicit ScrollRig(int type = IOSScrollArea::VERTICAL, QSizeF content = {2400, 2000}, QPointF rest = WINDOW.topLeft())
        : item(new ScrollItem(QStringLiteral("holder_mc"), QRectF(rest, content), &layout)),
          area(new IOSScrollArea(clock, WINDOW, &layout))
    {
        area->set_type(type);
        area->set_item(QStringLiteral("holder_mc"));
        area->disable();
        area->enable();
    }

    QPointF zero() const { return area->zero(); }
    QPointF offset() const { return QPointF(item->x(), item->y()) - zero(); }
    QPointF end_offset() const
    {
        return QPointF(area->end_limit(IOSScrollArea::HORIZONTAL), area->end_limit(IOSScrollArea::VERTICAL)) - zero();
    }
    void put(QPointF offset)
    {
        area->set_position(IOSScrollArea::HORIZONTAL, zero().x() + offset.x());
        area->set_position(IOSScrollArea::VERTICAL, zero().y() + offset.y());
    }

    // Press at `at`, then per frame move the finger by `step`, for `frames` frames.
    QPointF drag(QPointF at, QPointF step, int frames)
    {
        area->press(at.x(), at.y());
        for (int i = 0; i < frames; ++i) {
            at += step;
            area->move(at.x(), at.y());
            clock.advance(Clock::FRAME_MS);
        }
        return at;
    }
    // Keeps the finger at `at` for `frames` frames.
    void drag_hold(QPointF at, int frames)
    {
        area->move(at.x(), at.y());
        clock.advance(frames * Clock::FRAME_MS);
    }
    void release(QPointF at) { area->release(at.x(), at.y()); }
    // Runs the glide to its end; false if it is still going after `steps` steps.
    bool settle(int steps = 10000)
    {
        for (int i = 0; i < steps && area->gliding(); ++i)
            clock.advance(IOSScrollArea::GLIDE_MS);
        return !area->gliding();
    }
};
