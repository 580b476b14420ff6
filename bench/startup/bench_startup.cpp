// Start-up, memory and the UI thread's longest steps of the app, against a bare Qt Quick window
// of the same size and font.
//
//   bench_startup [--runs N] [--cores LIST] [--settled N] [--stalls N] [--online N] [--rounds R]
//
// 1. Start-up (--runs, alternating): the wall time from the process start to its "home screen
//    drawn" line (the app's finished home screen: the promo banner drawn) and the peak resident
//    memory then; for the app also to its launcher's first frame. Medians and ratios.
// 2. Settled memory (--settled runs each, alternating): the resident memory of each 3 s after
//    its start.
// 3. Stalls (--stalls offline starts with --stall-watch): the longest UI-thread step from the
//    first frame to the home screen, and in the 3 s after it.
// 4. Online start (--online starts, each from a fresh storage folder, against the real server
//    serving a copy of the shipped catalogues with every version raised and a 1.5 MB video
//    list): the longest UI-thread step from the first frame to the home screen, the stores of
//    the newer catalogues included.
// 5. Screen cycle (--rounds R): R rounds of every screen (each screen, then home: 12 switches a
//    round), each screen given its own waits (the song plays) and 0.5 s more; the resident
//    memory after each round, the growth after the first, and each screen's longest UI-thread
//    step over its visits.
// --cores pins both programs to those processors (taskset's list). The app runs offline (a
// refused content address) from a fresh storage folder, but for 4. Headless unless told:
// QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software.
#include "../content_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double FRAME_BUDGET_MS = 16.7;
constexpr int SETTLE_MS = 3000;

struct Sample {
    qint64 splash_wall_ms = -1;
    qint64 splash_own_ms = -1;
    qint64 wall_ms = -1;
    qint64 own_ms = -1;
    qint64 peak_kib = -1;
};

const QRegularExpression DRAWN(QStringLiteral("home screen drawn: (\\d+) ms, peak (-?\\d+) KiB"));
const QRegularExpression SPLASH(QStringLiteral("launcher drawn: (\\d+) ms"));
const QRegularExpression ROUND(QStringLiteral("screen cycle: round (\\d+), resident (\\d+) KiB"));
const QRegularExpression STALL(QStringLiteral("stall watch: (.+): longest UI-thread step ([0-9.]+) ms"));

QString cores;

QStringList app_args(const QString& storage, const QString& content = QStringLiteral("http://127.0.0.1:1/"))
{
    return {QStringLiteral("--storage-dir"), storage, QStringLiteral("--content-url"), content,
            QStringLiteral("--analytics-url"), QString()};
}

void prepare(const QString& storage)
{
    QDir().mkpath(storage);
    QFile ini(storage + QStringLiteral("/pibapp_settings.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[General]\nlanguage=en\nfirst_load=0\n");
}

// Starts a program, through taskset when --cores is given (taskset becomes the program).
void start(QProcess& p, const QString& program, const QStringList& args)
{
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardError); // waitForReadyRead wakes on the trace lines
    if (cores.isEmpty())
        p.start(program, args);
    else
        p.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cores, program} + args);
}

void stop(QProcess& p)
{
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
}

Sample run_once(const QString& program, const QStringList& args)
{
    Sample s;
    QProcess p;
    QElapsedTimer wall;
    wall.start();
    start(p, program, args);
    QByteArray err;
    while (p.state() != QProcess::NotRunning && wall.elapsed() < 30000) {
        p.waitForReadyRead(20);
        err += p.readAllStandardError();
        if (s.splash_wall_ms < 0) {
            const auto splash = SPLASH.match(QString::fromUtf8(err));
            if (splash.hasMatch()) {
                s.splash_wall_ms = wall.elapsed();
                s.splash_own_ms = splash.captured(1).toLongLong();
            }
        }
        const auto m = DRAWN.match(QString::fromUtf8(err));
        if (m.hasMatch()) {
            s.wall_ms = wall.elapsed();
            s.own_ms = m.captured(1).toLongLong();
            s.peak_kib = m.captured(2).toLongLong();
            break;
        }
    }
    stop(p);
    return s;
}

qint64 resident_kib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The resident memory SETTLE_MS after the start.
qint64 settled_kib(const QString& program, const QStringList& args)
{
    QProcess p;
    QElapsedTimer wall;
    wall.start();
    start(p, program, args);
    while (p.state() != QProcess::NotRunning && wall.elapsed() < SETTLE_MS) {
        p.waitForReadyRead(qMax<qint64>(1, SETTLE_MS - wall.elapsed()));
        p.readAllStandardError();
    }
    const qint64 kib = p.state() == QProcess::Running ? resident_kib(p.processId()) : -1;
    stop(p);
    return kib;
}

// Runs the app until `done` holds of its trace (or `limit_ms` passes); its trace.
QString run_app_until(const QStringList& args, const std::function<bool(const QString&)>& done, qint64 limit_ms)
{
    QProcess p;
    QElapsedTimer wall;
    wall.start();
    start(p, QStringLiteral(PIB_APP_BIN), args);
    QByteArray err;
    while (p.state() != QProcess::NotRunning && wall.elapsed() < limit_ms) {
        p.waitForReadyRead(50);
        err += p.readAllStandardError();
        if (done(QString::fromUtf8(err)))
            break;
    }
    stop(p);
    err += p.readAllStandardError();
    return QString::fromUtf8(err);
}

// Each phase's longest step in a trace, by phase name.
QMap<QString, QList<double>> stalls_of(const QString& trace)
{
    QMap<QString, QList<double>> out;
    for (const QString& line : trace.split(u'\n')) {
        const auto m = STALL.match(line);
        if (m.hasMatch())
            out[m.captured(1)] << m.captured(2).toDouble();
    }
    return out;
}

template <class T>
T median(QList<T> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? T(-1) : v[v.size() / 2];
}

template <class F>
qint64 median_of(const QList<Sample>& samples, F field)
{
    QList<qint64> v;
    for (const Sample& s : samples)
        v << field(s);
    return median(v);
}

template <class F>
qint64 fastest(const QList<Sample>& samples, F field)
{
    qint64 best = -1;
    for (const Sample& s : samples)
        if (field(s) >= 0 && (best < 0 || field(s) < best))
            best = field(s);
    return best;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

void print_stall(const QString& what, const QList<double>& steps, int runs)
{
    if (steps.isEmpty()) {
        std::printf("longest UI-thread step, %s: none traced\n", qPrintable(what));
        return;
    }
    const double worst = *std::max_element(steps.begin(), steps.end());
    std::printf("longest UI-thread step, %s, worst of %d: %.1f ms (median %.1f ms; goal <= %.1f ms: %s)\n",
                qPrintable(what), runs, worst, median(steps), FRAME_BUDGET_MS, verdict(worst <= FRAME_BUDGET_MS));
}

// The shipped catalogues with every version raised by one, the video list replaced by one of
// 2,000 songs (about 1.5 MB), and a version list that names them all.
bool write_online_content(const QString& dir)
{
    const QDir from(QStringLiteral(PIB_DATA_DIR "/xml"));
    QDir().mkpath(dir + QStringLiteral("/xml"));
    static const QRegularExpression stamp(QStringLiteral("<timestamp>(\\d+)</timestamp>"));
    QString versions = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<versions>\n  <timestamp>1</timestamp>\n");
    for (const QString& name : from.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        if (name == u"versions.xml")
            continue;
        QFile in(from.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(in.readAll());
        const auto m = stamp.match(text);
        const int next = (m.hasMatch() ? m.captured(1).toInt() : 0) + 1;
        if (name == u"en-vod.xml") {
            text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<videos>\n  <timestamp>%1</timestamp>\n").arg(next);
            for (int show = 0; show < 100; ++show) {
                text += QStringLiteral("  <show name=\"Songs %1\">\n").arg(show + 1);
                for (int song = 0; song < 20; ++song) {
                    const QString title = QStringLiteral("Song %1 of show %2").arg(song + 1).arg(show + 1);
                    text += QStringLiteral("    <video>\n      <video_title>%1</video_title>\n"
                                           "      <video_desc><![CDATA[<b>%1</b><br/>%2]]></video_desc>\n"
                                           "      <video_img>http://127.0.0.1:1/img/vid_%3.jpg</video_img>\n"
                                           "      <video_link>/video/song_rainbow.mp4</video_link>\n"
                                           "      <video_link_android>/video/song_rainbow.mp4</video_link_android>\n"
                                           "    </video>\n")
                                .arg(title,
                                     QStringLiteral("Sing along with Pib and friends: a song about colours, rain, "
                                                    "animals and the sea, with a tune to dance to. ")
                                         .repeated(5),
                                     QString::number(show * 20 + song));
                }
                text += QStringLiteral("  </show>\n");
            }
            text += QStringLiteral("</videos>\n");
        } else {
            text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<timestamp>%1</timestamp>").arg(next));
        }
        QFile out(dir + QStringLiteral("/xml/") + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
            return false;
        versions += QStringLiteral("  <version xml=\"%1\" timestamp=\"%2\"/>\n").arg(name.chopped(4)).arg(next);
    }
    versions += QStringLiteral("</versions>\n");
    QFile out(dir + QStringLiteral("/xml/versions.xml"));
    return out.open(QIODevice::WriteOnly) && out.write(versions.toUtf8()) > 0;
}

int int_option(const QStringList& a, const char* name, int fallback)
{
    const qsizetype i = a.indexOf(QString::fromLatin1(name));
    return i > 0 && i + 1 < a.size() ? a[i + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int runs = int_option(a, "--runs", 15);
    const int settled_runs = int_option(a, "--settled", 3);
    const int stall_runs = int_option(a, "--stalls", 3);
    const int online_runs = int_option(a, "--online", 3);
    const int rounds = int_option(a, "--rounds", 10);
    if (a.contains(QStringLiteral("--cores")))
        cores = a.value(a.indexOf(QStringLiteral("--cores")) + 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QUICK_BACKEND", "software");
    const QString usable = cores.isEmpty() ? QString::number(QThread::idealThreadCount()) : cores;
    std::printf("platform %s, cores %s of %d, load average %s\n", qgetenv("QT_QPA_PLATFORM").constData(),
                qPrintable(usable), QThread::idealThreadCount(), [] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
                }().constData());

    QTemporaryDir dir;
    int serial = 0;
    const auto fresh = [&] {
        const QString storage = dir.filePath(QStringLiteral("run%1").arg(serial++));
        prepare(storage);
        return storage;
    };
    const QString bare = QStringLiteral(PIB_BARE_BIN);
    const QString pib = QStringLiteral(PIB_APP_BIN);

    // 1. Start-up.
    if (runs > 0) {
        QList<Sample> bares, pibs;
        run_once(bare, {}); // warm the file cache for both
        run_once(pib, app_args(fresh()));
        for (int i = 0; i < runs; ++i) {
            bares << run_once(bare, {});
            pibs << run_once(pib, app_args(fresh()));
        }
        const auto wall = [](const Sample& s) { return s.wall_ms; };
        const auto own = [](const Sample& s) { return s.own_ms; };
        const auto peak = [](const Sample& s) { return s.peak_kib; };
        const auto splash_wall = [](const Sample& s) { return s.splash_wall_ms; };
        const auto splash_own = [](const Sample& s) { return s.splash_own_ms; };
        std::printf("start-up, %d runs each, median (fastest); the app's timed frame is its finished home screen\n", runs);
        std::printf("%-12s %20s %20s %12s\n", "", "to first frame ms", "from main() ms", "peak KiB");
        for (const auto& [name, samples] : {std::pair{"bare window", bares}, std::pair{"pibapp", pibs}})
            std::printf("%-12s %12lld (%5lld) %12lld (%5lld) %12lld\n", name, median_of(samples, wall),
                        fastest(samples, wall), median_of(samples, own), fastest(samples, own), median_of(samples, peak));
        std::printf("%-12s %12lld (%5lld) %12lld (%5lld)\n", "pibapp splash", median_of(pibs, splash_wall),
                    fastest(pibs, splash_wall), median_of(pibs, splash_own), fastest(pibs, splash_own));
        if (median_of(bares, wall) > 0) {
            const double home = double(median_of(pibs, wall)) / double(median_of(bares, wall));
            std::printf("ratio home   %12.2f (%5.2f)   goal <= 1.50: %s\n", home,
                        double(fastest(pibs, wall)) / double(fastest(bares, wall)), verdict(home <= 1.5));
            std::printf("ratio splash %12.2f (%5.2f)\n", double(median_of(pibs, splash_wall)) / double(median_of(bares, wall)),
                        double(fastest(pibs, splash_wall)) / double(fastest(bares, wall)));
        }
    }

    // 2. Settled memory.
    if (settled_runs > 0) {
        QList<qint64> bares, pibs;
        for (int i = 0; i < settled_runs; ++i) {
            bares << settled_kib(bare, {});
            pibs << settled_kib(pib, app_args(fresh()));
        }
        const double r = double(median(pibs)) / double(median(bares));
        std::printf("settled memory %d ms after the start, median of %d: bare window %lld KiB, pibapp %lld KiB, "
                    "ratio %.2f (goal <= 1.50: %s)\n",
                    SETTLE_MS, settled_runs, static_cast<long long>(median(bares)), static_cast<long long>(median(pibs)),
                    r, verdict(r <= 1.5));
    }

    // 3. Stalls of the offline start.
    const QString to_home = QStringLiteral("start-up: first frame to home screen");
    const QString after_home = QStringLiteral("start-up: home screen and %1 ms beyond").arg(SETTLE_MS);
    const auto start_up_over = [&](const QString& trace) { return trace.contains(after_home); };
    if (stall_runs > 0) {
        QList<double> before, after;
        for (int i = 0; i < stall_runs; ++i) {
            const auto s = stalls_of(run_app_until(app_args(fresh()) + QStringList{QStringLiteral("--stall-watch"),
                                                                                    QString::number(SETTLE_MS)},
                                                   start_up_over, 30000));
            before << s.value(to_home);
            after << s.value(after_home);
        }
        print_stall(QStringLiteral("start-up, first frame to home screen"), before, stall_runs);
        print_stall(QStringLiteral("start-up, home screen and %1 ms beyond").arg(SETTLE_MS), after, stall_runs);
    }

    // 4. Online start, storing every catalogue.
    if (online_runs > 0) {
        const QString content = dir.filePath(QStringLiteral("content"));
        ContentServer server;
        if (!write_online_content(content) ||
            !server.start({content}, 0, dir.filePath(QStringLiteral("state")), {QStringLiteral("--no-request-log")})) {
            std::fprintf(stderr, "bench_startup: the content server did not start\n");
            return 1;
        }
        QList<double> before;
        int stored = 0;
        for (int i = 0; i < online_runs; ++i) {
            const QString trace = run_app_until(
                app_args(fresh(), server.url()) + QStringList{QStringLiteral("--stall-watch"), QString::number(SETTLE_MS)},
                start_up_over, 60000);
            before << stalls_of(trace).value(to_home);
            stored = std::max(stored, int(trace.count(QStringLiteral("updated: "))));
        }
        server.stop();
        print_stall(QStringLiteral("online start storing %1 newer catalogues (a 1.5 MB video list among them), "
                                   "first frame to home screen")
                        .arg(stored),
                    before, online_runs);
    }

    // 5. Memory and stalls over repeated visits.
    if (rounds > 0) {
        const QString trace = run_app_until(app_args(fresh()) + QStringList{QStringLiteral("--switch-rounds"),
                                                                             QString::number(rounds),
                                                                             QStringLiteral("--tour-settle"),
                                                                             QStringLiteral("500"),
                                                                             QStringLiteral("--stall-watch"),
                                                                             QStringLiteral("0")},
                                            [](const QString&) { return false; }, rounds * 40000 + 60000);
        QList<qint64> resident;
        for (const QString& line : trace.split(u'\n')) {
            const auto m = ROUND.match(line);
            if (m.hasMatch())
                resident << m.captured(2).toLongLong();
        }
        std::printf("\nresident KiB after each round of 12 switches (round 0: home screen first shown), each screen "
                    "with its own waits (the song plays)\n");
        for (int i = 0; i < resident.size(); ++i)
            std::printf("round %2d %10lld\n", i, static_cast<long long>(resident[i]));
        const auto switches = stalls_of(trace);
        for (auto it = switches.begin(); it != switches.end(); ++it)
            if (it.key().startsWith(QStringLiteral("switch to ")))
                print_stall(it.key(), it.value(), int(it.value().size()));
        if (resident.size() > 2) {
            const double growth = 100.0 * double(resident.last() - resident[1]) / double(resident[1]);
            std::printf("growth after the first visit of every screen, over %lld switches: %.1f%% (goal <= 3%%: %s)\n",
                        static_cast<long long>((resident.size() - 2) * 12), growth, verdict(growth <= 3));
        } else {
            std::printf("screen cycle: %lld rounds traced, too few\n", static_cast<long long>(resident.size()));
        }
    }
    return 0;
}
