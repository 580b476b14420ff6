#pragma once

#include "platform/file_area.h"
#include "platform/worker.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

// Writes a file of the storage directory on a worker thread, atomically (a temporary file, then
// a rename over the old one): a crash never leaves half a photo. file_completed() once the file
// is closed in place, or io_error() with the reason, arrives queued on the writer's thread.
// One writer per file; destroying it drops the report.
class PhotoFileWrite : public QObject {
    Q_OBJECT
public:
    explicit PhotoFileWrite(QObject* parent = nullptr) : QObject(parent) {}
    // A write not yet committed is dropped with its writer: the file does not appear after.
    ~PhotoFileWrite() override { *dropped_ = true; }

    // Once per writer; a second call is ignored.
    void write(const FileArea& area, const QString& relative, const QByteArray& bytes);
    bool busy() const { return task_.pending(); }

    // The same on the calling thread: "" on success, else the reason.
    static QString write_now(const FileArea& area, const QString& relative, const QByteArray& bytes);

signals:
    void file_completed();
    void io_error(const QString& error);

private:
    std::shared_ptr<std::atomic<bool>> dropped_ = std::make_shared<std::atomic<bool>>(false);
    WorkerTask<QString> task_;
    bool started_ = false;
};

// The e-mail's temporary photo files (img/kelpo_ and three digits, ".jpg") in the storage
// area: removed once no photo screen can send them any more (its clean_up, and at start-up).
// Nothing else of img/ is touched. Returns how many went.
int remove_email_photos(const FileArea& storage);
