#pragma once

#include <QByteArray>
#include <QString>

// File steps of a publication, each made durable (fsync) and each failure told as
// "what: why" in *error (a full disk, a file size limit, no right to write).
namespace disk {

// Folders and any missing parents, mode 0755.
bool make_dirs(const QString& path, QString* error);
// A new file (never over an existing one), mode 0644, written whole and synced.
bool write_new(const QString& path, const QByteArray& bytes, QString* error);
// A copy of `from` as a new file at `to`, as write_new.
bool copy_new(const QString& from, const QString& to, QString* error);
// `to` as a second name of `from` (a file never changed in place), or a copy where that fails.
bool link_or_copy(const QString& from, const QString& to, QString* error);
bool sync_dir(const QString& path, QString* error);
// Whether two files hold the same bytes.
bool same_bytes(const QString& a, const QString& b);
// Makes `link` a symbolic link to `target` in one step (a new link renamed over it).
bool switch_link(const QString& link, const QString& target, QString* error);
// The target of a symbolic link; "" when it is none.
QString link_target(const QString& link);

// An exclusive lock on a file, held until the process ends; false at once when another
// process holds it.
bool try_lock(const QString& path, QString* error);

} // namespace disk
