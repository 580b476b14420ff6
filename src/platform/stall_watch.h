#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// Measures how long the UI thread goes without returning to its event loop: a 1 ms timer of
// this thread ticks for as long as the watch runs, and anything that holds the loop up (a
// long handler, a frame's synchronisation, a file sync) holds the next tick back. Phases are
// named spans; each one ends with a trace line
//   "stall watch: <phase>: longest UI-thread step N ms, M steps over 16.7 ms, over S ms".
// For benchmarks (--stall-watch): the ticks themselves cost a little.
class StallWatch : public QObject {
    Q_OBJECT
public:
    static constexpr double FRAME_BUDGET_MS = 16.7;

    explicit StallWatch(QObject* parent = nullptr);

    // Ends the phase in progress, if any, and starts `phase`.
    void begin(const QString& phase);
    // Ends the phase in progress; a no-op when none is.
    void end();
    // Runs f and counts it as one step of its own: for a caller that does not go through the
    // event loop between its steps.
    template <class F>
    void step(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        count(double(t.nsecsElapsed()) / 1e6);
        last_tick_.start();
    }

    bool running() const { return !phase_.isEmpty(); }
    const QString& phase() const { return phase_; }
    double longest_ms() const { return longest_ms_; }

private:
    void tick();
    void count(double ms);

    QTimer ticker_;
    QElapsedTimer last_tick_;
    QElapsedTimer phase_time_;
    QString phase_;
    double longest_ms_ = 0;
    int over_budget_ = 0;
};
