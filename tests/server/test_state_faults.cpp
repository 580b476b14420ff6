// Faults of the service beyond one machine, on real parts: a throw-away
// PostgreSQL cluster, three pib-content-server processes sharing it, and
// nginx in front from the shipped configuration (deploy/nginx.conf).
//  - One server killed (SIGKILL) under load: every request that got a
//    success answer is in the store afterwards, every message of a send
//    answered "1" is delivered exactly once (the killed server's claimed
//    messages by another after their lease), and the others go on answering.
//  - PostgreSQL restarted under load: requests in the gap are answered 503
//    (no hang, no crash), the servers reconnect, nothing accepted is lost.

#include "store/database.h"

#include "server_client.h"
#include "test_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using Mode = pib::store::Database::Mode;

namespace {

int free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// nginx from deploy/nginx.conf in a folder of its own, in front of `servers`.
class Nginx {
public:
    bool start(const QString& folder, const QString& content_root, const QList<int>& servers)
    {
        port_ = free_port();
        QDir().mkpath(folder + "/temp");
        if (::geteuid() == 0) // the workers run as nobody
            QProcess::execute("chown", {"-R", "65534:65534", folder + "/temp"});
        QStringList render = {"--listen", QString("127.0.0.1:%1").arg(port_), "--root", content_root, "--temp",
                              folder + "/temp"};
        for (int port : servers)
            render << "--server" << QString("127.0.0.1:%1").arg(port);
        QProcess renderer;
        renderer.setStandardOutputFile(folder + "/pib.conf");
        renderer.start(QStringLiteral(PIB_SOURCE_DIR "/deploy/render-nginx-conf.sh"), render);
        if (!renderer.waitForFinished(guard_ms) || renderer.exitCode() != 0)
            return false;
        QFile top(folder + "/nginx.conf");
        if (!top.open(QIODevice::WriteOnly))
            return false;
        top.write(QString("%1daemon off;\nworker_processes 2;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                          "events { worker_connections 1024; }\n"
                          "http {\n  include /etc/nginx/mime.types;\n  access_log off;\n  include %2/pib.conf;\n}\n")
                      .arg(::geteuid() == 0 ? "user nobody nogroup;\n" : "", folder)
                      .toUtf8());
        top.close();
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(nginx_binary(), {"-p", folder, "-c", folder + "/nginx.conf", "-e", folder + "/error.log"});
        if (!process_.waitForStarted(guard_ms))
            return false;
        return QTest::qWaitFor([&] { return http(port_, "GET", "/health").status == 200; }, guard_ms);
    }
    ~Nginx()
    {
        process_.terminate();
        if (!process_.waitForFinished(guard_ms))
            process_.kill();
    }
    static QString nginx_binary()
    {
        for (const QString& candidate : {QString("/usr/sbin/nginx"), QString("/usr/bin/nginx")})
            if (QFile::exists(candidate))
                return candidate;
        return {};
    }
    int port_ = 0;

private:
    QProcess process_;
};

// A small real JPEG of the bundle, for the uploads.
QByteArray photo()
{
    QFile file(QStringLiteral(PIB_DATA_DIR "/img/img_default.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Reply upload(int port, const QByteArray& bytes, const QByteArray& client)
{
    const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"kelpo_001.jpg\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\n" +
                            bytes + "\r\n--b--\r\n";
    return http(port, "POST", "/php/upload.php",
                {"Content-Type: multipart/form-data; boundary=b", "Content-Length: " + QByteArray::number(body.size()),
                 "X-Real-IP: " + client},
                body);
}

Reply send(int port, const QByteArray& attachment, const QByteArray& subject, const QByteArray& client)
{
    return post_form(port, "/php/send.php",
                     url_encoded({{"to_email", "friend@example.com"},
                                  {"from_email", "child.one@example.org"},
                                  {"message", "helo"},
                                  {"subject", subject},
                                  {"attachment", attachment},
                                  {"include_kelpo", "no"}}),
                     {"X-Real-IP: " + client});
}

// What a run of load sent and what it was told.
struct Load {
    QString summary()
    {
        std::lock_guard lock(mutex);
        QString out = QString("%1 hits and %2 sends accepted; answers:").arg(hits_accepted.size()).arg(sends_accepted.size());
        for (const auto& [status, count] : statuses)
            out += QString(" %1 x %2").arg(count).arg(status);
        return out;
    }

    std::mutex mutex;
    std::set<QByteArray> hits_accepted;   // the t of each hit answered 204
    std::set<QByteArray> sends_accepted;  // the subject of each send answered "1"
    std::set<QByteArray> sends_tried;
    std::map<int, int> statuses;
    std::atomic<bool> stop = false;
    std::atomic<int> requests = 0;

    void note(int status)
    {
        std::lock_guard lock(mutex);
        ++statuses[status];
    }
};

// One sender: hits, sign-ins and now and then a photo sent, through `port`.
void run_load(Load& load, int port, int id, bool mail)
{
    const QByteArray jpeg = photo();
    const QByteArray client = "198.51.100." + QByteArray::number(id + 1);
    for (int i = 0; !load.stop; ++i) {
        const QByteArray key = QByteArray::number(id) + "-" + QByteArray::number(i);
        const Reply hit = post_form(port, "/analytics/collect", "v=fault-test&tid=PIB-T&t=" + key,
                                    {"X-Real-IP: " + client});
        load.note(hit.status);
        if (hit.status == 204) {
            std::lock_guard lock(load.mutex);
            load.hits_accepted.insert(key);
        }
        if (i % 4 == 1)
            load.note(post_form(port, "/community/api/check_credentials.xml",
                                url_encoded({{"username", "plentyn-" + key}, {"password", "dyfalu"}}),
                                {"X-Real-IP: " + client})
                          .status);
        if (mail && i % 5 == 2) {
            const Reply uploaded = upload(port, jpeg, client);
            load.note(uploaded.status);
            if (uploaded.status == 200 && uploaded.body.startsWith("fileName=")) {
                const QByteArray subject = "fault " + key;
                {
                    std::lock_guard lock(load.mutex);
                    load.sends_tried.insert(subject);
                }
                const Reply sent = send(port, uploaded.body.mid(9), subject, client);
                load.note(sent.status);
                if (sent.status == 200 && sent.body == "1") {
                    std::lock_guard lock(load.mutex);
                    load.sends_accepted.insert(subject);
                }
            }
        }
        ++load.requests;
    }
}

// The subjects of the messages in an outbox, each as often as it is there.
std::multiset<QByteArray> subjects_in(const QString& outbox)
{
    std::multiset<QByteArray> out;
    static const QRegularExpression subject("^Subject: (.*)$", QRegularExpression::MultilineOption);
    for (const QString& name : QDir(outbox).entryList({"*.eml"}, QDir::Files)) {
        QFile file(outbox + "/" + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto match = subject.match(QString::fromLatin1(file.read(4096)).remove('\r'));
        if (match.hasMatch())
            out.insert(match.captured(1).toLatin1());
    }
    return out;
}

} // namespace

class StateFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killOneServerUnderLoad();
    void postgresRestartedUnderLoad();

private:
    // One outbox for the servers of this machine, as the try-out has it: a message delivered
    // again (its server killed between the delivery and its record of it) writes the same file.
    QStringList server_arguments(const QString& state, const QString& database, const QString& outbox) const
    {
        return {"--port",        "0",        "--content",    content_,        "--state-dir",
                state,           "--database", database,     "--trusted-proxy", "127.0.0.1",
                "--mail-rate",   "100000",   "--mail-lease", "2",             "--mail-retry",
                "1",             "--login-attempts", "1000", "--outbox",       outbox};
    }
    // The t of every hit in the store.
    std::set<QByteArray> stored_hits(const QString& database);
    // `count` servers named `name`-N on a new database `name`, nginx in front of them; the
    // database's URL, empty when one could not be started.
    QString start_fleet(const QString& name, int count, std::vector<std::unique_ptr<Server>>& servers, Nginx& nginx);

    QTemporaryDir dir_;
    PgCluster cluster_;
    QString content_;
};

void StateFaultsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(!photo().isEmpty(), "no picture to upload");
    QString error;
    QVERIFY2(cluster_.start(&error), qPrintable(error));
    // nginx's workers read the content as nobody.
    ::chmod(dir_.path().toLocal8Bit().constData(), 0755);
    content_ = dir_.filePath("content");
    QVERIFY(QDir().mkpath(content_ + "/xml"));
    QFile catalogue(content_ + "/xml/versions.xml");
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    catalogue.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<versions><timestamp>1</timestamp></versions>\n");
    catalogue.close();
    ::chmod(content_.toLocal8Bit().constData(), 0755);
    ::chmod((content_ + "/xml").toLocal8Bit().constData(), 0755);
    QVERIFY2(!Nginx::nginx_binary().isEmpty(), "no nginx (tools/install-deps.sh installs it)");
}

std::set<QByteArray> StateFaultsTest::stored_hits(const QString& database)
{
    pib::store::DatabaseOptions options;
    options.url = database.toStdString();
    options.connections = 1;
    std::string error;
    auto db = pib::store::Database::open(options, error);
    std::set<QByteArray> out;
    if (!db)
        return out;
    static const QRegularExpression t("\"t\":\"([^\"]*)\"");
    const pib::store::Result rows =
        db->transact(Mode::Read, [](pib::store::Connection& c) { return c.exec("SELECT fields FROM hits"); });
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.insert(t.match(QString::fromStdString(rows.text(i, 0))).captured(1).toLatin1());
    return out;
}

QString StateFaultsTest::start_fleet(const QString& name, int count, std::vector<std::unique_ptr<Server>>& servers,
                                     Nginx& nginx)
{
    const QString database = cluster_.create_database(name);
    if (database.isEmpty())
        return {};
    QList<int> ports;
    for (int i = 0; i < count; ++i) {
        auto& server = servers.emplace_back(std::make_unique<Server>());
        if (!server->start(server_arguments(dir_.filePath(QString("%1-%2").arg(name).arg(i)), database,
                                            dir_.filePath(name + "-outbox"))))
            return {};
        ports << server->port_;
    }
    return nginx.start(dir_.filePath("nginx-" + name), content_, ports) ? database : QString();
}

void StateFaultsTest::killOneServerUnderLoad()
{
    std::vector<std::unique_ptr<Server>> servers;
    Nginx nginx;
    const QString database = start_fleet("killed", 3, servers, nginx);
    QVERIFY(!database.isEmpty());

    Load load;
    std::vector<std::thread> senders;
    for (int id = 0; id < 8; ++id)
        senders.emplace_back([&, id] { run_load(load, nginx.port_, id, true); });
    QVERIFY(QTest::qWaitFor([&] { return load.requests >= 200; }, guard_ms));
    servers[1]->process_.kill(); // SIGKILL, whatever it was doing
    QVERIFY(servers[1]->finish());
    const int at_kill = load.requests;
    QVERIFY(QTest::qWaitFor([&] { return load.requests >= at_kill + 200; }, guard_ms));
    load.stop = true;
    for (std::thread& sender : senders)
        sender.join();
    qInfo("%s", qPrintable(load.summary()));

    // The others went on answering: hits accepted after the kill, and static files still served.
    QVERIFY2(load.hits_accepted.size() >= 300, qPrintable(QString::number(load.hits_accepted.size())));
    QCOMPARE(http(nginx.port_, "GET", "/xml/versions.xml").status, 200);
    for (int i : {0, 2})
        QCOMPARE(http(servers[std::size_t(i)]->port_, "GET", "/health").status, 200);
    QVERIFY(load.sends_accepted.size() >= 5);

    // Every hit told 204 is in the store.
    const std::set<QByteArray> stored = stored_hits(database);
    for (const QByteArray& key : load.hits_accepted)
        QVERIFY2(stored.count(key), key.constData());

    // Every send told "1" is delivered once, by one of the servers, even one the killed server
    // had claimed (after its lease); none is delivered twice (a second message of one send).
    auto delivered = [&] { return subjects_in(dir_.filePath("killed-outbox")); };
    const bool all_came = QTest::qWaitFor(
        [&] {
            const std::multiset<QByteArray> got = delivered();
            for (const QByteArray& subject : load.sends_accepted)
                if (!got.count(subject))
                    return false;
            return true;
        },
        guard_ms);
    QVERIFY2(all_came, "a message of an accepted send was not delivered");
    const std::multiset<QByteArray> got = delivered();
    for (const QByteArray& subject : got) {
        QVERIFY2(got.count(subject) == 1, subject.constData());
        QVERIFY(load.sends_tried.count(subject)); // nothing but what was sent
    }
    for (const auto& [status, count] : load.statuses)
        QVERIFY2(status == 200 || status == 204 || status == 502 || status == 503 || status == 0,
                 qPrintable(QString("%1 answers %2").arg(count).arg(status)));
}

void StateFaultsTest::postgresRestartedUnderLoad()
{
    std::vector<std::unique_ptr<Server>> servers;
    Nginx nginx;
    const QString database = start_fleet("restarted", 2, servers, nginx);
    QVERIFY(!database.isEmpty());

    Load load;
    std::vector<std::thread> senders;
    for (int id = 0; id < 6; ++id)
        senders.emplace_back([&, id] { run_load(load, nginx.port_, id, false); });
    QVERIFY(QTest::qWaitFor([&] { return load.requests >= 100; }, guard_ms));
    QVERIFY(cluster_.stop());
    // Down: every request is answered at once, 503 with Retry-After.
    for (int i = 0; i < 6; ++i) {
        const Reply hit = post_form(nginx.port_, "/analytics/collect", "v=gap&t=gap");
        QCOMPARE(hit.status, 503);
        QCOMPARE(hit.header("retry-after"), QByteArray("5"));
        QCOMPARE(http(nginx.port_, "GET", "/health").status, 503);
        QCOMPARE(http(nginx.port_, "GET", "/xml/versions.xml").status, 200); // static files go on
    }
    QVERIFY(load.requests > 0);
    const int in_gap = load.requests;
    QVERIFY(QTest::qWaitFor([&] { return load.requests >= in_gap + 30; }, guard_ms)); // answered, not hung
    QVERIFY(cluster_.start_again());
    // The servers reconnect: hits are taken again.
    QVERIFY(QTest::qWaitFor([&] { return post_form(nginx.port_, "/analytics/collect", "v=back&t=back").status == 204; },
                            guard_ms));
    const std::size_t before = load.hits_accepted.size();
    QVERIFY(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(load.mutex);
            return load.hits_accepted.size() >= before + 50;
        },
        guard_ms));
    load.stop = true;
    for (std::thread& sender : senders)
        sender.join();
    qInfo("%s", qPrintable(load.summary()));

    for (const auto& server : servers) {
        QCOMPARE(server->process_.state(), QProcess::Running); // no crash
        QCOMPARE(http(server->port_, "GET", "/health").status, 200);
    }
    QVERIFY(load.statuses[503] > 0);
    for (const auto& [status, count] : load.statuses)
        QVERIFY2(status == 200 || status == 204 || status == 503,
                 qPrintable(QString("%1 answers %2").arg(count).arg(status)));
    const std::set<QByteArray> stored = stored_hits(database);
    for (const QByteArray& key : load.hits_accepted)
        QVERIFY2(stored.count(key), key.constData());
    QVERIFY(!stored.count("gap"));
}

QTEST_GUILESS_MAIN(StateFaultsTest)
#include "test_state_faults.moc"
