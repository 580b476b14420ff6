#pragma once

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

// One piece of heavy work (encoding, writing a file) run on a pool thread, its result handed
// back on the owner's thread as a queued call. Destroying the task, or starting another,
// drops the pending result: the callback never runs then. The work itself must touch nothing
// but what it was given (no trace lines, no objects of the UI thread).
template <typename T>
class WorkerTask {
public:
    WorkerTask() = default;
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;
    ~WorkerTask() { cancel(); }

    template <typename Work>
    void start(Work work, std::function<void(T)> done)
    {
        cancel();
        auto* watcher = new QFutureWatcher<T>;
        watcher_ = watcher;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, done = std::move(done)] {
            if (watcher_ != watcher)
                return;
            watcher_ = nullptr;
            watcher->deleteLater();
            const QFuture<T> future = watcher->future();
            if (future.resultCount() > 0)
                done(future.result());
        });
        auto promise = std::make_shared<QPromise<T>>();
        watcher->setFuture(promise->future());
        QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
            promise->start();
            promise->addResult(work());
            promise->finish();
        });
    }

    bool pending() const { return watcher_ != nullptr; }

    void cancel()
    {
        if (!watcher_)
            return;
        QFutureWatcher<T>* gone = watcher_;
        watcher_ = nullptr;
        gone->disconnect();
        gone->deleteLater();
    }

private:
    QFutureWatcher<T>* watcher_ = nullptr;
};
