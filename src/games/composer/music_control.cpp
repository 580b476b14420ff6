/*
 * Turns clock time into bar movement and bar positions into column events on the grid. init must
 * come first, because tick uses both bars and the grid unchecked. From then on each frame moves
 * both bars, reports each one's column to the grid, and then hands the sweep over from one bar to
 * the other. update_speed just sets the speed and tempo name that the next tick reads.
 */
#include "games/composer/music_control.h"

#include "games/composer/button_control.h"
#include "platform/clock.h"

#include <array>
#include <cmath>

namespace {
struct Range {
    int from, to;
};
constexpr std::array<Range, ButtonControl::COLUMNS> COLUMN_RANGES{
    {{25, 120}, {145, 240}, {260, 350}, {380, 470}, {495, 590}, {610, 710}, {730, 825}, {845, 940}}};
} // namespace

MusicControl::MusicControl(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

int MusicControl::column_at(double x)
{
    // With open ranges, 25.9 becomes 25 and misses column 0, while 26 hits it.
    const double whole = std::trunc(x);
    for (int i = 0; i < int(COLUMN_RANGES.size()); ++i)
        if (whole > COLUMN_RANGES[i].from && whole < COLUMN_RANGES[i].to)
            return i;
    return NO_COLUMN;
}

QVariantList MusicControl::column_ranges()
{
    QVariantList out;
    for (const Range& r : COLUMN_RANGES)
        out << QVariantMap{{QStringLiteral("from"), r.from}, {QStringLiteral("to"), r.to}};
    return out;
}

void MusicControl::init(MusicBar* bar1, MusicBar* bar2, ButtonControl* grid)
{
    bar1_ = bar1;
    bar2_ = bar2;
    grid_ = grid;
    bar1_->set_takes_taps(false);
    bar2_->set_takes_taps(false);
    // Set before the ticks are asked for, so the first one measures from here and not from zero.
    last_ = clock_.now_ms();
    frames_ = clock_.on_frame([this](qint64 now) { tick(now); });
}

void MusicControl::update_speed(const QString& tempo)
{
    if (tempo == u"slow")
        bar_speed_ = 2.7;
    else if (tempo == u"play")
        bar_speed_ = 3.3;
    else if (tempo == u"fast")
        bar_speed_ = 3.7;
    else if (tempo == u"stop")
        bar_speed_ = 0;
    else {
        bar_speed_ = 0;
        return;
    }
    the_speed_strng_ = tempo;
    emit speed_changed();
}

void MusicControl::clear_events()
{
    frames_.cancel();
}

void MusicControl::tick(qint64 now)
{
    // A 20 ms frame gives n = 0.7, so at speed 3.3 a bar moves 2.31 units.
    const double n = double(now - last_) / 1000.0 * TICKS_PER_SECOND;
    last_ = now;
    bar1_->set_x(bar1_->x() + bar_speed_ * n);
    bar2_->set_x(bar2_->x() + bar_speed_ * n);
    check(bar1_, 1);
    check(bar2_, 2);
    // Comparing the bars picks the one that is ahead: with bar 1 at 936 and bar 2 at 1896, bar 2
    // goes to 0, and the test below then fails.
    if (bar1_->x() > TURN_X && bar2_->x() > bar1_->x())
        bar2_->set_x(0);
    if (bar2_->x() > TURN_X && bar1_->x() > bar2_->x())
        bar1_->set_x(0);
}

void MusicControl::check(MusicBar* bar, int number)
{
    // A stopped bar is reported as off the grid even while it stands over a column.
    const int column = column_at(bar->x());
    if (column != NO_COLUMN && bar_speed_ > 0)
        grid_->column_check(column, number, the_speed_strng_);
    else
        grid_->column_reset(number);
}
