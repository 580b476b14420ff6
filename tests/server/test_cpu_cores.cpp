// Thread pools follow the cores this process may use (its affinity mask), not the machine's.
#include "cpu_cores.h"
#include "http_server.h"

#include <QFile>
#include <QtTest>

#include <sched.h>

namespace {

// This thread's mask, which threads it starts inherit.
struct Pinned {
  explicit Pinned(int cores) {
    sched_getaffinity(0, sizeof(before), &before);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
      if (CPU_ISSET(cpu, &before)) {
        CPU_SET(cpu, &mask);
        ++taken;
      }
    ok = sched_setaffinity(0, sizeof(mask), &mask) == 0;
  }
  ~Pinned() { sched_setaffinity(0, sizeof(before), &before); }
  cpu_set_t before;
  bool ok = false;
};

int threads_of_this_process() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("Threads:"))
      return line.mid(8).trimmed().toInt();
  return -1;
}

} // namespace

class CpuCoresTest : public QObject {
  Q_OBJECT
private slots:
  void countFollowsTheMask() {
    cpu_set_t mask;
    QVERIFY(sched_getaffinity(0, sizeof(mask), &mask) == 0);
    QCOMPARE(pib::usable_cores(), unsigned(CPU_COUNT(&mask)));
    Pinned one(1);
    QVERIFY(one.ok);
    QCOMPARE(pib::usable_cores(), 1u);
  }

  // On one core: one connection thread and the blocking pool's least (4), where the machine's
  // count gave one of each per core.
  void serverThreadsFollowTheMask() {
    Pinned one(1);
    QVERIFY(one.ok);
    const int before = threads_of_this_process();
    {
      pib::HttpServer server(pib::Router{}, pib::ConnectionLimits{}, nullptr);
      int error = 0;
      QVERIFY(server.listen("127.0.0.1", 0, error) > 0);
      server.start();
      QCOMPARE(threads_of_this_process() - before, 1 + 4);
      server.stop();
    }
  }
};

QTEST_GUILESS_MAIN(CpuCoresTest)
#include "test_cpu_cores.moc"
