// The real program against a misbehaving server at start-up: whatever the probe, the version
// list, a catalogue or a picture does, the home screen comes within the connectivity wait plus
// one request deadline, the stored files are the old ones or complete newer ones, nothing is
// written outside the storage folder and no temporary file is left.
#include "app_harness.h"
#include "core/catalogue/check_xml_update.h"
#include "core/images/check_img_update.h"
#include "shell/startup_sequence.h"
#include "support/fault_peer.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace app_harness;

namespace {

// The runs' request deadline, and a margin for the process's own start on a loaded machine (a
// small one running the rest of the suite too): still far below the idle timeout that a missing
// deadline would fall back on. A sanitized build runs four to five times slower.
#ifdef PIB_SANITIZED
constexpr int DEADLINE_MS = 3000;
constexpr int MARGIN_MS = 12000;
constexpr int IDLE_TIMEOUT_MS = 60000;
#else
constexpr int DEADLINE_MS = 1000;
constexpr int MARGIN_MS = 4000;
constexpr int IDLE_TIMEOUT_MS = 20000;
#endif
// The connectivity wait ends with the probe's answer, which one deadline bounds; the updates
// then share one deadline.
constexpr int BOUND_MS = std::min(StartupSequence::CONNECTION_WAIT_MS, DEADLINE_MS) + DEADLINE_MS + MARGIN_MS;
// Each run quits by itself; a run that has not drawn its home screen by then has failed.
constexpr int QUIT_AFTER_MS = BOUND_MS;
// Runs at once: one a core, 2 to 12.
int parallel_runs()
{
    return std::clamp(QThread::idealThreadCount(), 2, 12);
}

enum class Step { None, Probe, Versions, Catalogue, Picture };

// The catalogue the faults hit; it comes last in the version list, so it is fetched first.
const QString TARGET = QStringLiteral("promo_en");
// Newer in the second generation; the others stay as the first start stored them.
const QStringList BUMPED = {QStringLiteral("story_en"), QStringLiteral("game_en"), TARGET};
const QString FAULT_PICTURE = QStringLiteral("img/p2_fault.jpg");
const QString GOOD_PICTURE = QStringLiteral("img/p2_good.jpg");

const QByteArray HTML_PAGE = "<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>Sorry</title></head>"
                             "<body><p>We are down for maintenance<br>Back soon</body></html>\n";

QString xml_path(const QString& name)
{
    return QStringLiteral("xml/%1.xml").arg(name);
}

QByteArray content_type(const QString& relative)
{
    return relative.endsWith(u".jpg") ? "image/jpeg" : "application/xml";
}

// A port where nothing listens.
quint16 dead_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray head_of(const QByteArray& response)
{
    return response.left(response.indexOf("\r\n\r\n") + 4);
}

// The misbehaving reply for a path whose good body is `body`; none for "down" (nothing listens).
// huge_size: a body this long is over the app's limit for it.
std::optional<FaultPeer::Reply> fault_reply(const QString& fault, const QByteArray& body, const QByteArray& type,
                                            qint64 huge_size, const QByteArray& other_kind)
{
    const QByteArray whole = FaultPeer::response("200 OK", body, type);
    // Half way through the body, or through the head when there is no body.
    const qsizetype half = body.isEmpty() ? whole.size() / 2 : head_of(whole).size() + body.size() / 2;
    FaultPeer::Reply r;
    if (fault == u"down")
        return std::nullopt;
    if (fault == u"refused") {
        r.reset_after = 0;
    } else if (fault == u"silent") {
        r.stall_after = 0;
    } else if (fault == u"not_found") {
        r.bytes = FaultPeer::response("404 Not Found", HTML_PAGE, "text/html");
    } else if (fault == u"server_error") {
        r.bytes = FaultPeer::response("500 Internal Server Error", "internal error", "text/plain");
    } else if (fault == u"html") {
        r.bytes = FaultPeer::response("200 OK", HTML_PAGE, "text/html");
    } else if (fault == u"empty") {
        r.bytes = FaultPeer::response("200 OK", "", type);
    } else if (fault == u"cut") {
        // Announces the whole body, sends half of it and closes.
        r.bytes = whole.left(half);
    } else if (fault == u"reset") {
        r.bytes = whole;
        r.reset_after = int(half);
    } else if (fault == u"drip") {
        // The whole reply, in about 40 drips: never idle, but slower than the deadline.
        r.bytes = whole;
        r.drip_bytes = std::max<int>(1, int(whole.size() / 40));
        r.drip_every_ms = 2 * DEADLINE_MS / 40;
    } else if (fault == u"huge" || fault == u"huge_unannounced") {
        // A good reply but for its size: XML padded with a comment, a picture with trailing zeros.
        QByteArray big = body;
        const qsizetype pad = huge_size - big.size();
        if (type == "image/jpeg")
            big += QByteArray(pad, '\0');
        else
            big += "\n<!--" + QByteArray(pad, 'x') + "-->\n";
        r.bytes = fault == u"huge" ? FaultPeer::response("200 OK", big, type)
                                   : "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nConnection: close\r\n\r\n" + big;
    } else if (fault == u"truncated") {
        // A reply complete in itself, of a file cut in half.
        r.bytes = FaultPeer::response("200 OK", body.left(body.size() / 2), type);
    } else if (fault == u"wrong_kind") {
        r.bytes = FaultPeer::response("200 OK", other_kind, type);
    } else {
        qFatal("unknown fault %s", qPrintable(fault));
    }
    return r;
}

QStringList body_faults()
{
    return {"down", "refused", "silent",  "not_found", "server_error", "html", "empty",
            "cut",  "reset",   "drip",    "huge",      "huge_unannounced", "truncated"};
}

// Files of the storage folder after a run, against the files before and what the server offered
// (served bytes by path): each is the old file or a complete newer one; those in keep are the
// old ones (or still absent).
QStringList storage_problems(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after,
                             const QMap<QString, QByteArray>& offered, const QStringList& keep)
{
    QStringList problems;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            problems << QStringLiteral("lost ") + it.key();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString& path = it.key();
        if (before.contains(path) && before.value(path) == it.value())
            continue;
        if (keep.contains(path)) {
            problems << QStringLiteral("changed ") + path;
        } else if (!offered.contains(path)) {
            problems << QStringLiteral("unexpected file ") + path;
        } else {
            const QByteArray& served = offered.value(path);
            if (it.value() != (path.startsWith(u"xml/") ? stored_form(served) : served))
                problems << QStringLiteral("not a complete copy: ") + path;
        }
    }
    return problems;
}

} // namespace

class TestAppFaults : public QObject {
    Q_OBJECT

    struct Run {
        QString name;
        QString group;
        Step step = Step::None;
        QString fault;
        QString root;
        std::unique_ptr<FaultPeer> peer;
        std::unique_ptr<AppRun> app;
        QStringList args;
        QMap<QString, QByteArray> before;      // the storage folder
        QMap<QString, QByteArray> outside;     // everything else under root
        QMap<QString, QByteArray> offered;     // what a newer copy may be, by path
        QStringList keep;                      // paths that must keep their old bytes
        QStringList must_ask;                  // request lines the run must have made of the peer
        QStringList must_not_ask;
        bool probe_only = false;               // the peer sees nothing but probes
        std::function<QStringList(const Run&, const QMap<QString, QByteArray>&)> more;
        QStringList problems;

        QString storage() const { return root + QStringLiteral("/box/storage"); }
    };

    QTemporaryDir tmp_;
    QString seed_;                             // the storage after a first good start
    QString bundle_dir_;                       // a copy of the shipped content, which no run may change
    QMap<QString, QByteArray> bundle_files_;
    QMap<QString, QByteArray> bundle_;         // shipped catalogues by name
    QStringList names_;
    QByteArray jpeg_a_, jpeg_b_;
    int serial_ = 0;

    QStringList app_args(const QString& storage, const QUrl& content, const QUrl& probe, int deadline_ms,
                         int quit_after_ms) const
    {
        const QString base = content.toString();
        return {"--storage-dir",   storage,
                "--bundle-dir",    bundle_dir_,
                "--content-url",   base,
                "--probe-url",     probe.toString(),
                "--community-url", base + "community/",
                "--brand-url",     base + "brand/",
                "--analytics-url", "",
                "--camera",        "no",
                "--timeout-ms",    QString::number(IDLE_TIMEOUT_MS),
                "--deadline-ms",   QString::number(deadline_ms),
                "--quit-after",    QString::number(quit_after_ms)};
    }

    // A generation of the server's content: catalogues newer than the bundle's by `bump`
    // (BUMPED ones by a further `extra`), the version list saying so with the target last, and
    // the target's slides naming two pictures at picture_base.
    QMap<QString, QByteArray> generation(int bump, int extra, const QString& picture_base, const QString& prefix) const
    {
        QMap<QString, QByteArray> files;
        QList<VersionRow> rows;
        QStringList order = names_;
        order.removeAll(TARGET);
        order << TARGET;
        for (const QString& name : order) {
            const bool newer = extra == 0 || BUMPED.contains(name);
            const int stamp = timestamp_of(bundle_.value(name)) + bump + (BUMPED.contains(name) ? extra : 0);
            rows << VersionRow{name, stamp};
            if (!newer)
                continue;
            QByteArray bytes = with_timestamp(bundle_.value(name), stamp);
            if (name == TARGET)
                bytes = with_promo_pictures(bytes, {picture_base + "img/" + prefix + "_fault.jpg",
                                                    picture_base + "img/" + prefix + "_good.jpg"});
            files.insert(xml_path(name), bytes);
        }
        files.insert(xml_path("versions"), version_list(bump + extra, rows));
        files.insert("img/" + prefix + "_fault.jpg", jpeg_a_);
        files.insert("img/" + prefix + "_good.jpg", jpeg_b_);
        return files;
    }

    static void serve(FaultPeer& peer, const QMap<QString, QByteArray>& files)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            peer.on("/" + it.key(), {FaultPeer::response("200 OK", it.value(), content_type(it.key()))});
        peer.on("/probe", {FaultPeer::response("200 OK", "", "text/plain")});
    }

    // A run on a copy of the seeded storage against a peer offering the second generation.
    std::unique_ptr<Run> make_run(const QString& name, Step step, const QString& fault)
    {
        auto run = std::make_unique<Run>();
        run->name = name;
        run->step = step;
        run->fault = fault;
        run->root = tmp_.filePath(QStringLiteral("case%1").arg(++serial_));
        run->peer = std::make_unique<FaultPeer>();
        run->app = std::make_unique<AppRun>(PIBAPP_BIN, run->root);
        QDir().mkpath(run->root + "/abs");
        copy_tree(seed_, run->storage());
        run->before = files_under(run->storage());
        const QString base = run->peer->url("/").toString();
        run->offered = generation(1, 1, base, "p2");
        serve(*run->peer, run->offered);
        run->args = app_args(run->storage(), run->peer->url("/"), run->peer->url("/probe"), DEADLINE_MS, QUIT_AFTER_MS);
        return run;
    }

    static void set_arg(QStringList& args, const QString& option, const QString& value)
    {
        args[args.indexOf(option) + 1] = value;
    }

    // Puts a fault at the run's step.
    void place_fault(Run& run) const
    {
        const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(dead_port());
        const qint64 xml_huge = CheckXMLUpdate::DEFAULT_MAX_BYTES + 512 * 1024;
        switch (run.step) {
        case Step::None:
            return;
        case Step::Probe: {
            // Offline, whatever the content server would have offered.
            run.keep = run.before.keys();
            run.offered.clear();
            run.probe_only = true;
            const auto reply = fault_reply(run.fault, "", "text/plain", 0, {});
            if (reply) {
                run.peer->on("/probe", *reply);
                run.must_ask << "HEAD /probe";
            } else {
                set_arg(run.args, "--probe-url", dead + "probe");
            }
            return;
        }
        case Step::Versions: {
            run.keep = run.before.keys();
            const QString path = xml_path("versions");
            const auto reply = fault_reply(run.fault, run.offered.value(path), "application/xml", xml_huge,
                                           with_timestamp(bundle_.value("game_en"), 99));
            run.offered.clear();
            if (reply) {
                run.peer->on("/" + path, *reply);
                run.must_ask << "GET /" + path;
            } else {
                set_arg(run.args, "--content-url", dead);
                run.must_ask << "HEAD /probe";
            }
            return;
        }
        case Step::Catalogue: {
            const QString path = xml_path(TARGET);
            run.keep << path;
            const auto reply = fault_reply(run.fault, run.offered.value(path), "application/xml", xml_huge,
                                           with_timestamp(bundle_.value("en-vod"), 99));
            if (reply) {
                run.peer->on("/" + path, *reply);
                run.must_ask << "GET /" + path;
            } else {
                // Gone down once it has sent the version list.
                FaultPeer* peer = run.peer.get();
                connect(peer, &FaultPeer::requested, peer, [peer](const QString& line) {
                    if (line == u"GET /xml/versions.xml")
                        peer->stop_listening();
                });
                run.must_ask << "GET /xml/versions.xml";
                run.must_not_ask << "GET /" + path;
            }
            return;
        }
        case Step::Picture: {
            run.keep << FAULT_PICTURE;
            const auto reply = fault_reply(run.fault, run.offered.value(FAULT_PICTURE), "image/jpeg",
                                           CheckIMGUpdate::DEFAULT_MAX_BYTES + 1024 * 1024, {});
            if (reply) {
                run.peer->on("/" + FAULT_PICTURE, *reply);
                run.must_ask << "GET /" + FAULT_PICTURE;
            } else {
                // The pictures live on a server that is down; the catalogues come all the same.
                const QString path = xml_path(TARGET);
                const QByteArray promos = with_promo_pictures(run.offered.value(path), {dead + FAULT_PICTURE, dead + GOOD_PICTURE});
                run.offered.insert(path, promos);
                run.peer->on("/" + path, {FaultPeer::response("200 OK", promos)});
                run.keep << GOOD_PICTURE;
            }
            return;
        }
        }
    }

    // Runs them all, parallel_runs() at a time, and checks each as it ends.
    void run_all()
    {
        QEventLoop loop;
        size_t next = 0;
        size_t ended = 0;
        int active = 0;
        std::function<void()> launch = [&] {
            while (active < parallel_runs() && next < runs_.size()) {
                Run* run = runs_[next++].get();
                ++active;
                run->outside = files_under(run->root, "box/storage");
                connect(run->app.get(), &AppRun::finished, &loop, [&, run] {
                    --active;
                    check(*run);
                    if (++ended == runs_.size())
                        loop.quit();
                    else
                        launch();
                }, Qt::QueuedConnection);
                // Killed if it outlives its own quit by far.
                QTimer::singleShot(QUIT_AFTER_MS + 10000, run->app.get(), [run] {
                    if (run->app->running()) {
                        run->problems << "still running long after its --quit-after";
                        run->app->kill();
                    }
                });
                run->app->start(run->args);
            }
        };
        launch();
        loop.exec();
    }

    void check(Run& run)
    {
        QStringList& p = run.problems;
        // The leak checker's own tracer sometimes crashes while it stops the threads after the
        // app has finished; that run's leak check is lost, not its behaviour.
        if (!run.app->clean_exit() && run.app->leak_check_crashed())
            qWarning("%s: the leak checker's tracer crashed at exit; not counted", qPrintable(run.name));
        else if (!run.app->clean_exit())
            p << "did not quit cleanly";
        if (run.app->home_ms() < 0)
            p << QStringLiteral("no home screen before its quit at %1 ms").arg(QUIT_AFTER_MS);
        else if (run.app->home_ms() > BOUND_MS)
            p << QStringLiteral("home screen after %1 ms, over %2 ms").arg(run.app->home_ms()).arg(BOUND_MS);
        const QMap<QString, QByteArray> after = files_under(run.storage());
        p << storage_problems(run.before, after, run.offered, run.keep);
        const QMap<QString, QByteArray> outside = files_under(run.root, "box/storage");
        for (auto it = outside.cbegin(); it != outside.cend(); ++it) {
            if (!run.outside.contains(it.key()) || run.outside.value(it.key()) != it.value())
                p << "written outside the storage folder: " + it.key();
        }
        for (const QString& line : run.must_ask) {
            if (!run.peer->requests.contains(line))
                p << "never asked: " + line;
        }
        for (const QString& line : run.must_not_ask) {
            if (run.peer->requests.contains(line))
                p << "asked: " + line;
        }
        if (run.probe_only) {
            for (const QString& line : run.peer->requests) {
                if (line != u"HEAD /probe")
                    p << "asked while offline: " + line;
            }
        }
        if (run.more)
            p << run.more(run, after);
        if (!p.isEmpty())
            p << "output:\n" + run.app->output();
    }

    Run& add_run(const QString& group, const QString& fault, Step step)
    {
        runs_.push_back(make_run(group + "/" + fault, step, fault));
        runs_.back()->group = group;
        place_fault(*runs_.back());
        return *runs_.back();
    }

    void add_step(const QString& group, Step step, const QStringList& faults)
    {
        for (const QString& fault : faults)
            add_run(group, fault, step);
    }

    // The runs of a group, all of which must have passed.
    void verify(const QString& group)
    {
        QStringList failures;
        int count = 0;
        for (const auto& run : runs_) {
            if (run->group != group)
                continue;
            ++count;
            if (!run->problems.isEmpty())
                failures << run->name + ": " + run->problems.join("; ");
        }
        QVERIFY(count > 0);
        QVERIFY2(failures.isEmpty(), qPrintable("\n" + failures.join("\n")));
    }

    void seed_storage()
    {
        // A first good start stores every catalogue (one generation newer) and the promo pictures.
        seed_ = tmp_.filePath("seed/box/storage");
        QVERIFY(seed_language(seed_));
        FaultPeer peer;
        const QMap<QString, QByteArray> first = generation(1, 0, peer.url("/").toString(), "p1");
        serve(peer, first);
        AppRun app(PIBAPP_BIN, tmp_.filePath("seed"));
        QEventLoop loop;
        connect(&app, &AppRun::finished, &loop, &QEventLoop::quit);
        // Long enough for a loaded (or sanitized) build to store everything before it quits.
        app.start(app_args(seed_, peer.url("/"), peer.url("/probe"), 20000, 6000));
        loop.exec();
        QVERIFY2(app.clean_exit() && app.home_ms() >= 0, qPrintable(app.output()));
        const QMap<QString, QByteArray> stored = files_under(seed_);
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            const QByteArray expected = it.key().startsWith(u"xml/") ? stored_form(it.value()) : it.value();
            QVERIFY2(stored.value(it.key()) == expected, qPrintable(it.key() + "\n" + app.output()));
        }
    }

    // A healthy server: the newer catalogues and pictures are all taken, in the same time bound.
    void add_healthy_run()
    {
        Run& run = add_run("healthy", "none", Step::None);
        run.more = [](const Run& run, const QMap<QString, QByteArray>& after) {
            QStringList p;
            for (auto it = run.offered.cbegin(); it != run.offered.cend(); ++it) {
                if (!after.contains(it.key()) || after.value(it.key()) == run.before.value(it.key()))
                    p << "not updated: " + it.key();
            }
            return p;
        };
    }

    // Rows naming paths outside the catalogue folder, or names no file can have: nothing is
    // asked or written outside, and the rest of the list is taken.
    void add_hostile_names_run()
    {
        Run& run = add_run("hostile", "names", Step::None);
        const QStringList hostile = {"../escaped1",
                                     "../../escaped2",
                                     "../../../escaped3",
                                     "xml/../../escaped4",
                                     run.root + "/abs/escaped5",
                                     "/tmp/pib-escaped6",
                                     "..",
                                     ".",
                                     "",
                                     "a/b",
                                     "a\\b",
                                     "a%2F..%2F..%2Fescaped7",
                                     "sp ace",
                                     "g\u00eam",
                                     "semi;colon",
                                     "tab\tname",
                                     "new\nline",
                                     "<tag>",
                                     "$HOME",
                                     "~",
                                     QString(300, u'a'),   // plain, but too long for a file name
                                     QString(200, u'b')};  // plain and long
        QList<VersionRow> rows;
        for (const QString& name : hostile)
            rows << VersionRow{name, 5};
        rows << version_rows(run.offered.value(xml_path("versions")));
        const QByteArray list = version_list(9, rows);
        run.offered.insert(xml_path("versions"), list);
        run.peer->on("/xml/versions.xml", {FaultPeer::response("200 OK", list)});
        for (const QString& name : {QString(300, u'a'), QString(200, u'b')}) {
            const QByteArray doc = "<extra><timestamp>5</timestamp></extra>";
            run.offered.insert(xml_path(name), doc);
            run.peer->on("/" + xml_path(name), {FaultPeer::response("200 OK", doc)});
        }
        run.must_ask << "GET /" + xml_path(TARGET);
        run.more = [](const Run& run, const QMap<QString, QByteArray>&) {
            static const QRegularExpression plain("^(HEAD /probe|GET /(xml/[A-Za-z0-9_-]+\\.xml|img/[A-Za-z0-9_.-]+))$");
            QStringList p;
            for (const QString& line : run.peer->requests) {
                if (!plain.match(line).hasMatch())
                    p << "asked: " + line;
            }
            if (QFileInfo::exists("/tmp/pib-escaped6.xml"))
                p << "wrote /tmp/pib-escaped6.xml";
            return p;
        };
    }

    // Hundreds of catalogues the app does not know, listed to be fetched before the rest: the
    // start-up still ends in time and stores only a few of them.
    void add_unknown_catalogues_run()
    {
        Run& run = add_run("unknown", "hundreds", Step::None);
        QList<VersionRow> rows = version_rows(run.offered.value(xml_path("versions")));
        for (int i = 0; i < 400; ++i) {
            const QString name = QStringLiteral("extra_%1").arg(i, 3, 10, QChar(u'0'));
            rows << VersionRow{name, 1};
            const QByteArray doc = "<extras><timestamp>1</timestamp><n>" + QByteArray::number(i) + "</n></extras>";
            run.offered.insert(xml_path(name), doc);
            run.peer->on("/" + xml_path(name), {FaultPeer::response("200 OK", doc)});
        }
        const QByteArray list = version_list(9, rows);
        run.offered.insert(xml_path("versions"), list);
        run.peer->on("/xml/versions.xml", {FaultPeer::response("200 OK", list)});
        run.more = [](const Run&, const QMap<QString, QByteArray>& after) {
            const auto extras = std::count_if(after.keyBegin(), after.keyEnd(),
                                              [](const QString& path) { return path.startsWith(u"xml/extra_"); });
            return extras > StartupSequence::MAX_UNKNOWN_CATALOGUES
                       ? QStringList{QStringLiteral("%1 unknown catalogues stored").arg(extras)}
                       : QStringList{};
        };
    }

    std::vector<std::unique_ptr<Run>> runs_;

private slots:
    // Every case is one start of the app; they run together here, and each slot below checks
    // its own.
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        jpeg_a_ = read_file(PIB_DATA_DIR "/img/promo_sea.jpg");
        jpeg_b_ = read_file(PIB_DATA_DIR "/img/promo_moon.jpg");
        QVERIFY(!jpeg_a_.isEmpty() && !jpeg_b_.isEmpty());
        bundle_dir_ = tmp_.filePath("bundle");
        QVERIFY(copy_tree(PIB_DATA_DIR, bundle_dir_));
        bundle_files_ = files_under(bundle_dir_);
        names_ = shipped_catalogues(bundle_dir_);
        QVERIFY(names_.contains(TARGET));
        for (const QString& name : names_)
            bundle_.insert(name, read_file(bundle_dir_ + "/xml/" + name + ".xml"));
        seed_storage();
        if (QTest::currentTestFailed())
            return;

        add_healthy_run();
        add_step("probe", Step::Probe, {"down", "refused", "silent", "reset", "drip"});
        add_step("versions", Step::Versions, body_faults() << "wrong_kind");
        add_step("catalogue", Step::Catalogue, body_faults() << "wrong_kind");
        add_step("picture", Step::Picture, body_faults());
        add_hostile_names_run();
        add_unknown_catalogues_run();
        run_all();
    }

    void healthy_server_updates_everything() { verify("healthy"); }
    void faults_at_the_probe() { verify("probe"); }
    void faults_at_the_version_list() { verify("versions"); }
    void faults_at_a_catalogue() { verify("catalogue"); }
    void faults_at_a_picture() { verify("picture"); }
    void hostile_names_in_the_version_list() { verify("hostile"); }
    void hundreds_of_unknown_catalogues() { verify("unknown"); }

    void shipped_content_untouched() { QVERIFY(files_under(bundle_dir_) == bundle_files_); }
};

QTEST_GUILESS_MAIN(TestAppFaults)
#include "test_app_faults.moc"
