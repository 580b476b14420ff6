#pragma once

#include <QByteArray>
#include <QString>

// A folder of files addressed by relative paths ("xml/versions.xml").
// A path that is absolute or has an empty, "." or ".." segment, a backslash or a NUL never resolves.
class FileArea {
public:
    FileArea(QString root, bool writable);

    const QString& root() const { return root_; }
    bool writable() const { return writable_; }

    // Absolute path of a relative one, or "" when it is not a safe relative path.
    QString path(const QString& relative) const;
    bool exists(const QString& relative) const;
    qint64 size(const QString& relative) const; // -1 when absent
    // Whole-file read; false when absent or unreadable.
    bool read(const QString& relative, QByteArray* out) const;
    // Atomic replace (temporary file synced to the disk, then rename); false with a trace line
    // on failure.
    bool write(const QString& relative, const QByteArray& bytes) const;
    // The same without the trace line, safe on any thread: on failure, why in *error.
    bool write(const QString& relative, const QByteArray& bytes, QString* error) const;
    bool remove(const QString& relative) const;
    // Removes what an interrupted atomic write left behind ("<name>.<ext>.XXXXXX") anywhere in
    // the area; returns how many. Call at start, before anything writes.
    int remove_stale_temporaries() const;

    static bool is_safe_relative(const QString& relative);

private:
    QString root_;
    bool writable_;
};

// The read-only files shipped with the app, and the app's private writable storage.
struct Files {
    FileArea bundle;
    FileArea storage;
};

// data/ beside the binary (the build tree links the source's there), else the installed bundle
// (share/pibapp/data beside bin/).
QString default_bundle_dir(const QString& application_dir);
// Qt's app-data location.
QString default_storage_dir();
