// The start against the reference server with the shipped content, and after a publication.
//
//   bench_content_start [--runs N] [--shots DIR]
//
// 1. The app starts N times online against the real server serving data/ and content/ as they
//    ship, and N times offline (a refused content address), alternating, each from a fresh
//    storage folder; it prints the median time to the home screen's first frame of each, the
//    difference (goal: online <= offline + 60 ms) and the catalogue requests of each online
//    start (goal: the version list alone).
// 2. It publishes data/ and content/ to a content root for the server's address (generation 1)
//    and starts once against it, then publishes a copy of data/ with the Welsh game list changed
//    (generation 2) and starts again with the same storage: that start must fetch the version
//    list and the Welsh game list alone, and store the change. With --shots, the screenshot
//    tour then shows the Welsh game list as the child sees it (DIR/screen_selection_game-cy.png).
// Headless: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software unless set otherwise.
#include "../content_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const QRegularExpression DRAWN(QStringLiteral("home screen drawn: (\\d+) ms"));

void prepare(const QString& storage)
{
    QDir().mkpath(storage);
    QFile ini(storage + QStringLiteral("/pibapp_settings.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[General]\nlanguage=cy\nfirst_load=0\n");
}

// Milliseconds from the start to the home screen's first frame (-1: never), its trace in *err.
qint64 start_app(const QString& content_url, const QString& storage, QString* err = nullptr,
                 const QStringList& more = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (more.isEmpty())
        env.insert(QStringLiteral("PIB_EXIT_AT_HOME"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    QElapsedTimer wall;
    wall.start();
    p.start(QStringLiteral(PIB_APP_BIN), QStringList{QStringLiteral("--storage-dir"), storage, QStringLiteral("--content-url"),
                                                     content_url, QStringLiteral("--analytics-url"), QString()} +
                                             more);
    QByteArray trace;
    qint64 home = -1;
    while (p.state() != QProcess::NotRunning && wall.elapsed() < (more.isEmpty() ? 30000 : 300000)) {
        p.waitForReadyRead(20);
        trace += p.readAllStandardError();
        if (home < 0 && DRAWN.match(QString::fromUtf8(trace)).hasMatch())
            home = wall.elapsed();
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    trace += p.readAllStandardError();
    if (err)
        *err = QString::fromUtf8(trace);
    return home;
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

int publish(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(PIB_CONTENT_BIN), QStringList{QStringLiteral("publish")} + args);
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool copy_tree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + info.fileName();
        if (info.isDir() ? !copy_tree(info.filePath(), target) : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int runs = a.contains(QStringLiteral("--runs")) ? a.value(a.indexOf(QStringLiteral("--runs")) + 1).toInt() : 10;
    const QString shots = a.contains(QStringLiteral("--shots")) ? a.value(a.indexOf(QStringLiteral("--shots")) + 1) : QString();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir dir;
    const QString data = QStringLiteral(PIB_SOURCE_DIR "/data"), content = QStringLiteral(PIB_SOURCE_DIR "/content");
    bool ok = true;

    // 1. The shipped content, online against offline.
    ContentServer server;
    if (!server.start({data, content}, 0, dir.filePath(QStringLiteral("state")))) {
        std::fprintf(stderr, "the content server did not start\n");
        return 1;
    }
    start_app(server.url(), dir.filePath(QStringLiteral("warm"))); // the file cache, for both
    server.catalogue_requests();
    QList<qint64> online, offline;
    QStringList odd;
    for (int i = 0; i < runs; ++i) {
        const QString on = dir.filePath(QStringLiteral("on%1").arg(i)), off = dir.filePath(QStringLiteral("off%1").arg(i));
        prepare(on);
        prepare(off);
        online << start_app(server.url(), on);
        const QStringList requests = server.catalogue_requests();
        if (requests != QStringList{QStringLiteral("GET /xml/versions.xml 200")})
            odd << QStringLiteral("online start %1 asked for: %2").arg(i).arg(requests.join(QStringLiteral(", ")));
        offline << start_app(QStringLiteral("http://127.0.0.1:1/"), off);
    }
    const qint64 on_ms = median(online), off_ms = median(offline);
    std::printf("shipped content, %d starts each, median ms to the home screen's first frame\n", runs);
    std::printf("online  %6lld\noffline %6lld\ndifference %3lld ms (goal <= 60)\n", static_cast<long long>(on_ms),
                static_cast<long long>(off_ms), static_cast<long long>(on_ms - off_ms));
    std::printf("online starts that asked for more than the version list: %lld\n", static_cast<long long>(odd.size()));
    for (const QString& line : odd)
        std::printf("  %s\n", qPrintable(line));
    ok = ok && odd.isEmpty() && on_ms >= 0 && off_ms >= 0 && on_ms <= off_ms + 60;

    // 2. A publication of one changed catalogue.
    const int port = server.port();
    server.stop();
    const QString root = dir.filePath(QStringLiteral("root")), url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const QString storage = dir.filePath(QStringLiteral("published"));
    prepare(storage);
    if (publish({data, content, root, QStringLiteral("--base-url"), url}) != 0 || !server.start({root}, port, dir.filePath(QStringLiteral("state")))) {
        std::fprintf(stderr, "cannot publish or serve generation 1\n");
        return 1;
    }
    start_app(url, storage);
    std::printf("\ngeneration 1 (every address moved to %s): the first start asked for %s\n", qPrintable(url),
                qPrintable(server.catalogue_requests().join(QStringLiteral(", "))));
    const QString source = dir.filePath(QStringLiteral("source"));
    copy_tree(data, source);
    QFile game(source + QStringLiteral("/xml/game_cy.xml"));
    game.open(QIODevice::ReadOnly);
    QByteArray text = game.readAll();
    game.close();
    text.replace("<game_name>Pwll Cerdd</game_name>", "<game_name>Pwll y Gân</game_name>");
    game.open(QIODevice::WriteOnly | QIODevice::Truncate);
    game.write(text);
    game.close();
    if (publish({source, content, root, QStringLiteral("--base-url"), url}) != 0) {
        std::fprintf(stderr, "cannot publish generation 2\n");
        return 1;
    }
    QString trace;
    const qint64 ms = start_app(url, storage, &trace);
    const QStringList requests = server.catalogue_requests();
    QFile stored(storage + QStringLiteral("/xml/game_cy.xml"));
    const bool has_change = stored.open(QIODevice::ReadOnly) && stored.readAll().contains("Pwll y Gân");
    const bool exact = requests == QStringList{QStringLiteral("GET /xml/versions.xml 200"), QStringLiteral("GET /xml/game_cy.xml 200")};
    std::printf("generation 2 (the Welsh game list changed): the next start asked for %s (%s), home at %lld ms\n",
                qPrintable(requests.join(QStringLiteral(", "))), exact ? "as it should" : "NOT the version list and game_cy alone",
                static_cast<long long>(ms));
    std::printf("stored xml/game_cy.xml %s the change\n", has_change ? "holds" : "does NOT hold");
    ok = ok && exact && has_change;
    if (!shots.isEmpty()) {
        start_app(url, storage, nullptr, {QStringLiteral("--tour"), shots, QStringLiteral("--tour-settle"), QStringLiteral("400")});
        std::printf("the Welsh game list as shown: %s/screen_selection_game-cy.png\n", qPrintable(shots));
    }
    server.stop();
    std::printf("%s\n", ok ? "all goals met" : "GOALS NOT MET");
    return ok ? 0 : 1;
}
