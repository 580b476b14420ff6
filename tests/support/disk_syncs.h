#pragma once

// Counts the syncs of files to the disk (fsync, fdatasync) that this process makes, by whether
// the UI thread made them. Linked into a test, disk_syncs.cpp's fsync and fdatasync take the
// place of the C library's for the whole process (Qt's included) and pass every call on.
namespace DiskSyncs {
void reset();
int on_ui_thread();
int elsewhere();
} // namespace DiskSyncs
