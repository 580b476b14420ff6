/*
 * Replaces fsync and fdatasync, counting a call by its thread before making it. The kernel is
 * entered through syscall, because calling either function by name would come back here.
 */
#include "support/disk_syncs.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> ui_syncs{0};
std::atomic<int> other_syncs{0};

void count()
{
    // Without an application object a sync counts as elsewhere.
    const QCoreApplication* app = QCoreApplication::instance();
    (app && QThread::currentThread() == app->thread() ? ui_syncs : other_syncs)++;
}
} // namespace

extern "C" int fsync(int fd)
{
    count();
    return int(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    count();
    return int(syscall(SYS_fdatasync, fd));
}

namespace DiskSyncs {
void reset()
{
    ui_syncs = 0;
    other_syncs = 0;
}
int on_ui_thread()
{
    return ui_syncs;
}
int elsewhere()
{
    return other_syncs;
}
} // namespace DiskSyncs
