// Start-up and memory of the app against a bare Qt Quick window of the same size.
//
//   bench_startup [--runs N] [--rounds R]
//
// For each program (alternating, N runs each) it takes the wall time from the process start to
// its "home screen drawn" line and the peak resident memory at that moment, and for the app also
// to its launcher's first frame (the splash, "launcher drawn"), then prints the medians and the
// ratios. Then it runs the app through R rounds of every screen (each round
// visits every other screen and comes back home: 12 switches) and prints the memory after each.
// The app runs offline (a refused content address) from a fresh storage folder. Headless:
// QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software (set them to measure another platform).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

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

QStringList app_args(const QString& storage)
{
    return {QStringLiteral("--storage-dir"), storage, QStringLiteral("--content-url"), QStringLiteral("http://127.0.0.1:1/"),
            QStringLiteral("--analytics-url"), QString()};
}

void prepare(const QString& storage)
{
    QDir().mkpath(storage);
    QFile ini(storage + QStringLiteral("/pibapp_settings.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[General]\nlanguage=en\nfirst_load=0\n");
}

Sample run_once(const QString& program, const QStringList& args)
{
    Sample s;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardError); // waitForReadyRead wakes on the trace lines
    QElapsedTimer wall;
    wall.start();
    p.start(program, args);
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
    p.kill();
    p.waitForFinished(5000);
    return s;
}

template <class F>
qint64 median(QList<Sample> samples, F field)
{
    QList<qint64> v;
    for (const Sample& s : samples)
        v << field(s);
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int runs = a.contains(QStringLiteral("--runs")) ? a.value(a.indexOf(QStringLiteral("--runs")) + 1).toInt() : 15;
    const int rounds = a.contains(QStringLiteral("--rounds")) ? a.value(a.indexOf(QStringLiteral("--rounds")) + 1).toInt() : 10;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QUICK_BACKEND", "software");

    QTemporaryDir dir;
    QList<Sample> bare, pib;
    run_once(QStringLiteral(PIB_BARE_BIN), {}); // warm the file cache for both
    prepare(dir.filePath(QStringLiteral("warm")));
    run_once(QStringLiteral(PIB_APP_BIN), app_args(dir.filePath(QStringLiteral("warm"))));
    for (int i = 0; i < runs; ++i) {
        bare << run_once(QStringLiteral(PIB_BARE_BIN), {});
        const QString storage = dir.filePath(QStringLiteral("run%1").arg(i));
        prepare(storage);
        pib << run_once(QStringLiteral(PIB_APP_BIN), app_args(storage));
    }
    const auto wall = [](const Sample& s) { return s.wall_ms; };
    const auto own = [](const Sample& s) { return s.own_ms; };
    const auto peak = [](const Sample& s) { return s.peak_kib; };
    const auto splash_wall = [](const Sample& s) { return s.splash_wall_ms; };
    const auto splash_own = [](const Sample& s) { return s.splash_own_ms; };
    std::printf("platform %s, %d runs each, median (fastest)\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    std::printf("%-12s %20s %20s %12s\n", "", "to first frame ms", "from main() ms", "peak KiB");
    for (const auto& [name, samples] : {std::pair{"bare window", bare}, std::pair{"pibapp", pib}})
        std::printf("%-12s %12lld (%5lld) %12lld (%5lld) %12lld\n", name, median(samples, wall), fastest(samples, wall),
                    median(samples, own), fastest(samples, own), median(samples, peak));
    std::printf("%-12s %12lld (%5lld) %12lld (%5lld)\n", "pibapp splash", median(pib, splash_wall),
                fastest(pib, splash_wall), median(pib, splash_own), fastest(pib, splash_own));
    if (median(bare, wall) > 0) {
        std::printf("ratio home   %12.2f (%5.2f)   goal <= 1.50\n", double(median(pib, wall)) / double(median(bare, wall)),
                    double(fastest(pib, wall)) / double(fastest(bare, wall)));
        std::printf("ratio splash %12.2f (%5.2f)\n", double(median(pib, splash_wall)) / double(median(bare, wall)),
                    double(fastest(pib, splash_wall)) / double(fastest(bare, wall)));
    }

    // Memory over repeated visits.
    const QString storage = dir.filePath(QStringLiteral("cycle"));
    prepare(storage);
    QProcess p;
    p.start(QStringLiteral(PIB_APP_BIN),
            app_args(storage) + QStringList{QStringLiteral("--switch-rounds"), QString::number(rounds),
                                            QStringLiteral("--tour-settle"), QStringLiteral("300")});
    if (!p.waitForFinished(rounds * 12 * 2000 + 60000))
        p.kill();
    QList<qint64> resident;
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(u'\n')) {
        const auto m = ROUND.match(line);
        if (m.hasMatch())
            resident << m.captured(2).toLongLong();
    }
    std::printf("\nresident KiB after each round of 12 switches (round 0: home screen first shown)\n");
    for (int i = 0; i < resident.size(); ++i)
        std::printf("round %2d %10lld\n", i, resident[i]);
    if (resident.size() > 2) {
        const double growth = 100.0 * double(resident.last() - resident[1]) / double(resident[1]);
        std::printf("growth after the first visit of every screen, over %lld switches: %.1f%% (goal <= 3%%)\n",
                    static_cast<long long>((resident.size() - 2) * 12), growth);
    }
    return 0;
}
