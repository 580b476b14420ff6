#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <utility>

// Work off the owner's thread: run(work, done) runs work() on a thread of this object's own and
// then done(result) on the thread that made this object, from its event loop. Jobs run one at a
// time, and their results come back in the order they were started. Destroying the object waits
// for the job in progress and drops results not yet delivered.
class Background {
public:
    Background() { pool_.setMaxThreadCount(1); }
    ~Background() { pool_.waitForDone(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    template <class Work, class Done> void run(Work work, Done done)
    {
        QObject* receiver = &receiver_;
        pool_.start([work = std::move(work), done = std::move(done), receiver]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                receiver, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
                Qt::QueuedConnection);
        });
    }

private:
    QObject receiver_; // lives on the owner's thread; results queued to it die with it
    QThreadPool pool_;
};
