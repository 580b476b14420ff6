// The state store's behaviour, one table of cases run on both engines:
// every test runs once on SQLite and once on a throw-away PostgreSQL
// cluster (initTestCase_data). Several Database objects on one store stand
// for several server processes on it.

#include "analytics.h"
#include "community/accounts.h"
#include "community/login_limits.h"
#include "mail/delivery.h"
#include "mail/mail_queue.h"
#include "mail/upload_store.h"
#include "store/buckets.h"
#include "store/database.h"
#include "store/schema.h"
#include "studio/sessions.h"

#include "test_store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

#include <latch>
#include <map>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
namespace store = pib::store;
namespace community = pib::community;
namespace mail = pib::mail;
using Clock = std::chrono::system_clock;
using Mode = store::Database::Mode;

namespace {

// A real outbox delivery that also counts how often each message came.
class CountingOutbox : public mail::Delivery {
public:
    explicit CountingOutbox(const QString& folder) : outbox_(mail::make_outbox_delivery(folder.toStdString())) {}
    mail::DeliveryResult deliver(std::string_view sender, std::string_view recipient, std::string_view message,
                                 std::string_view id, const std::atomic<bool>& abandon) override
    {
        {
            std::lock_guard lock(mutex_);
            ++counts_[std::string(message)];
        }
        if (fail_next_) {
            fail_next_ = false;
            return {false, false, "the relay is down"};
        }
        return outbox_->deliver(sender, recipient, message, id, abandon);
    }
    std::map<std::string, int> counts()
    {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    std::atomic<bool> fail_next_{false};

private:
    std::unique_ptr<mail::Delivery> outbox_;
    std::mutex mutex_;
    std::map<std::string, int> counts_;
};

const Clock::time_point t0 = Clock::time_point(std::chrono::hours(24 * 20000)); // 2024-10-04

} // namespace

class StateStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();

    void migratedOnceFromTwoAtOnce();
    void accountsKeepHashesOnly();
    void hostileNamesStayData();
    void loginLimits();
    void loginLimitsHoldAcrossProcesses();
    void limiter();
    void uploadStore();
    void analyticsStoredAndCounted();
    void analyticsRetention();
    void mailQueueClaimsEachOnce();
    void mailQueueLeaseOutlivesItsWorker();
    void retryWaitsDoubleUpToAnHour();
    void staffRoleKeepsToItsAccounts();
    void studioSessions();
    void analyticsByLanguage();
    void countsKeptFromTheFirstSchema();

private:
    // Another "process" on the test's store.
    std::unique_ptr<store::Database> open(std::size_t connections = 4);

    QTemporaryDir dir_;
    QString state_;
    int round_ = 0;
};

void StateStoreTest::initTestCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

void StateStoreTest::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
    QVERIFY(dir_.isValid());
}

void StateStoreTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    qputenv("PIB_TEST_STORE", engine.toLatin1());
    if (engine == "postgresql" && !shared_cluster())
        QFAIL("no PostgreSQL cluster (tools/install-deps.sh installs PostgreSQL)");
    // A store of its own for each test.
    state_ = dir_.filePath(engine + QString::number(++round_));
}

std::unique_ptr<store::Database> StateStoreTest::open(std::size_t connections)
{
    store::DatabaseOptions options;
    if (testing_postgresql())
        options.url = with_test_store({"--state-dir", state_}).last().toStdString();
    options.sqlite_file = (state_ + "/state.sqlite").toStdString();
    options.connections = connections;
    std::string error;
    auto db = store::Database::open(options, error);
    if (!db)
        qWarning("%s", error.c_str());
    return db;
}

// Two processes starting at once on a new store: one makes the schema,
// the other finds it made.
void StateStoreTest::migratedOnceFromTwoAtOnce()
{
    std::unique_ptr<store::Database> first, second;
    std::latch ready(2);
    std::thread a([&] {
        ready.arrive_and_wait();
        first = open();
    });
    std::thread b([&] {
        ready.arrive_and_wait();
        second = open();
    });
    a.join();
    b.join();
    QVERIFY(first && second);
    QCOMPARE(first->schema_version(), store::newest_schema_version());
    QCOMPARE(second->schema_version(), store::newest_schema_version());
    QCOMPARE(first->transact(Mode::Read, [](store::Connection& c) {
        return c.exec("SELECT COUNT(*) FROM schema_version").integer(0, 0);
    }),
             1LL);
}

void StateStoreTest::accountsKeepHashesOnly()
{
    auto db = open();
    QVERIFY(db);
    community::AccountStore accounts(*db);
    QVERIFY(!accounts.check("Alys", "seren-wib-123"));
    QCOMPARE(int(accounts.add("Alys", "seren-wib-123")), int(community::AccountStore::Change::Done));
    QCOMPARE(int(accounts.add("ALYS", "other-password")), int(community::AccountStore::Change::Exists));
    QCOMPARE(int(accounts.add("Bryn", "short")), int(community::AccountStore::Change::BadPassword));
    QCOMPARE(accounts.check("aLYS", "seren-wib-123").value_or("-"), std::string("Alys"));
    QVERIFY(!accounts.check("Alys", "Seren-wib-123"));
    // Staff are apart from community users.
    QCOMPARE(int(accounts.add("Gwen", "staff-password", community::Role::Staff)),
             int(community::AccountStore::Change::Done));
    QVERIFY(!accounts.check("Gwen", "staff-password"));
    QCOMPARE(accounts.check("gwen", "staff-password", community::Role::Staff).value_or("-"), std::string("Gwen"));
    QCOMPARE(accounts.names().value_or(std::vector<std::string>{}), std::vector<std::string>{"Alys"});
    QCOMPARE(accounts.names(community::Role::Staff).value_or(std::vector<std::string>{}),
             std::vector<std::string>{"Gwen"});

    const store::Result hashes = db->transact(Mode::Read, [](store::Connection& c) {
        return c.exec("SELECT password_hash FROM accounts");
    });
    QCOMPARE(hashes.size(), std::size_t(2));
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        const QString hash = QString::fromStdString(hashes.text(i, 0));
        QVERIFY2(QRegularExpression("^\\$argon2id\\$v=19\\$m=65536,t=2,p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$")
                     .match(hash)
                     .hasMatch(),
                 qPrintable(hash));
    }
    if (!testing_postgresql()) {
        db.reset(); // its connections closed before the file is read behind their back
        const QString file = state_ + "/state.sqlite";
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(QFileInfo(state_).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        for (const QString& part : {file, file + "-wal"}) {
            QFile raw(part);
            if (raw.open(QIODevice::ReadOnly))
                QVERIFY(!raw.readAll().contains("seren-wib-123"));
        }
    }
}

void StateStoreTest::hostileNamesStayData()
{
    auto db = open();
    QVERIFY(db);
    community::AccountStore accounts(*db);
    QCOMPARE(int(accounts.add("O'Brien -- x", "seren-wib-123")), int(community::AccountStore::Change::Done));
    QCOMPARE(accounts.check("o'brien -- X", "seren-wib-123").value_or("-"), std::string("O'Brien -- x"));
    for (const char* hostile :
         {"' OR '1'='1", "x' OR 1=1 --", "O'Brien -- x' --", "x'; DROP TABLE accounts; --", "%", "$1", "a\0b"}) {
        QVERIFY2(!accounts.check(hostile, "seren-wib-123"), hostile);
        QCOMPARE(int(accounts.remove(hostile)), int(community::AccountStore::Change::Missing));
    }
    QCOMPARE(accounts.names().value_or(std::vector<std::string>{}), std::vector<std::string>{"O'Brien -- x"});
    // Limits keyed by anything typed, bytes that are not text included.
    community::LoginLimits limits(*db, 1, 10, 15min);
    for (const std::string& typed : {std::string("x\0y", 3), std::string("\xff\xfe"), std::string(300, 'z')})
        QVERIFY(limits.begin(typed, "\xc3", t0).allowed);
}

void StateStoreTest::loginLimits()
{
    auto db = open();
    QVERIFY(db);
    using Limits = community::LoginLimits;
    // Two failures per name; three names may start failing per address in 15 minutes.
    Limits limits(*db, 2, 3, 15min);
    auto held = [&](const char* name, const char* address, Clock::time_point at) {
        const Limits::Try attempt = limits.begin(name, address, at);
        return attempt.allowed ? 0LL : attempt.wait_seconds;
    };

    // A name: its own two tries, then held, the right password too, until one comes back.
    QCOMPARE(held("alys", "school", t0), 0LL);
    QCOMPARE(held("alys", "school", t0), 0LL);
    QCOMPARE(held("alys", "school", t0), 450LL);
    QCOMPARE(held("alys", "home", t0), 450LL); // wherever it is tried from
    QVERIFY(held("alys", "school", t0 + 449s) > 0);
    QCOMPARE(held("alys", "school", t0 + 451s), 0LL);
    QVERIFY(held("alys", "school", t0 + 451s) > 0);

    // A success clears the name and gives the address its count back.
    const Limits::Try bryn = limits.begin("bryn", "school", t0);
    QVERIFY(bryn.allowed && bryn.counted_at_address);
    limits.succeeded(bryn, "bryn", "school", t0);
    QCOMPARE(held("bryn", "school", t0), 0LL);
    QCOMPARE(held("bryn", "school", t0), 0LL);
    QCOMPARE(held("bryn", "school", t0), 450LL);

    // The address: alys and bryn started failing there, ceri is the third. A fourth new name
    // waits for the address (elsewhere it is not held); names already failing go on under
    // their own limit.
    QCOMPARE(held("ceri", "school", t0), 0LL);
    QCOMPARE(held("dai", "school", t0), 300LL);
    QCOMPARE(held("eirlys", "home", t0), 0LL);
    QCOMPARE(held("ceri", "school", t0), 0LL);
    QCOMPARE(held("ceri", "school", t0), 450LL);
    // One new name back every 15/3 minutes.
    QCOMPARE(held("dai", "school", t0 + 301s), 0LL);
    QVERIFY(held("ffion", "school", t0 + 301s) > 0);

    // A try never checked (the hashing queue full) is given back, at the address too: more
    // of them than either limit are each allowed.
    for (int i = 0; i < 5; ++i) {
        const Limits::Try attempt = limits.begin("gwen", "library", t0);
        QVERIFY(attempt.allowed && attempt.counted_at_address);
        limits.cancel(attempt, "gwen", "library", t0);
    }
}

// Tries of one name sent at once to two processes on one store: no more than the limit pass.
void StateStoreTest::loginLimitsHoldAcrossProcesses()
{
    auto a = open(8), b = open(8);
    QVERIFY(a && b);
    community::LoginLimits on_a(*a, 5, 100, 15min), on_b(*b, 5, 100, 15min);
    constexpr int tries = 40;
    std::atomic<int> allowed = 0;
    std::latch ready(tries);
    std::vector<std::thread> senders;
    for (int i = 0; i < tries; ++i)
        senders.emplace_back([&, i] {
            ready.arrive_and_wait();
            for (;;) {
                try {
                    allowed += (i % 2 ? on_a : on_b).begin("alys", "school", t0).allowed;
                    return;
                } catch (const store::Unavailable&) {
                    std::this_thread::sleep_for(10ms); // every connection busy: as a 503, sent again
                }
            }
        });
    for (std::thread& sender : senders)
        sender.join();
    QCOMPARE(allowed.load(), 5);
}

void StateStoreTest::limiter()
{
    auto db = open();
    QVERIFY(db);
    store::Limiter limiter(*db, {"test", 2, 1h});
    QVERIFY(limiter.take("a", t0).allowed);
    QVERIFY(limiter.take("a", t0).allowed);
    const auto refused = limiter.take("a", t0);
    QVERIFY(!refused.allowed);
    QCOMPARE(refused.wait_seconds, 1800LL);
    QVERIFY(limiter.take("b", t0).allowed); // keys are apart
    QVERIFY(!limiter.take("a", t0 + 29min).allowed);
    QVERIFY(limiter.take("a", t0 + 30min).allowed); // half the period: one token back
    limiter.give_back("a", t0 + 30min);
    QVERIFY(limiter.take("a", t0 + 30min).allowed);

    // Keys are kept as hashes, and a full bucket's row goes.
    auto rows = [&] {
        return db->transact(Mode::Read, [](store::Connection& c) {
            return c.exec("SELECT key FROM buckets ORDER BY key");
        });
    };
    QCOMPARE(rows().size(), std::size_t(2));
    QVERIFY(rows().text(0, 0) != "a" && rows().text(0, 0).size() == 32);
    QCOMPARE(store::sweep_buckets(*db, store::epoch_ms(t0 + 61min)), 1LL); // b is full again, a not yet
    QCOMPARE(store::sweep_buckets(*db, store::epoch_ms(t0 + 2h)), 1LL);
    QVERIFY(rows().empty());
}

void StateStoreTest::uploadStore()
{
    auto db = open();
    QVERIFY(db);
    using Outcome = mail::UploadStore::Saved::Outcome;
    // Six in all, two from one address; past four, those older than two minutes go first.
    mail::UploadStore store(*db, 3600s, mail::UploadLimits{6, 2, 4, 120s});
    const auto start = t0;

    const auto first = store.save("one", "a", start);
    QCOMPARE(int(first.outcome), int(Outcome::Stored));
    QVERIFY(mail::UploadStore::is_upload_name(first.name));
    QVERIFY(QRegularExpression("^[0-9a-f]{32}\\.jpg$").match(QString::fromStdString(first.name)).hasMatch());
    const auto second = store.save(std::string("t\0o", 3), "a", start + 10s);
    QVERIFY(second.name != first.name);
    // The address has two waiting: room again when its first expires.
    const auto third = store.save("three", "a", start + 20s);
    QCOMPARE(int(third.outcome), int(Outcome::AddressFull));
    QCOMPARE(third.retry_after, 3580LL);

    // Taken once only (bytes as they were), and its room is back; from another process too.
    auto other = open();
    mail::UploadStore elsewhere(*other, 3600s, mail::UploadLimits{6, 2, 4, 120s});
    QCOMPARE(elsewhere.take(second.name).value_or("none"), std::string("t\0o", 3));
    QVERIFY(!store.take(second.name));
    QCOMPARE(int(store.save("three", "a", start + 20s).outcome), int(Outcome::Stored));
    for (const char* name : {"../uploads/x.jpg", "/etc/passwd", "", "0123456789ABCDEF0123456789abcdef.jpg",
                             "0123456789abcdef0123456789abcde.jpg", "0123456789abcdef0123456789abcdef.png"})
        QVERIFY2(!mail::UploadStore::is_upload_name(name), name);

    // Full from other addresses, none of them past two minutes yet.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(store.save("more", std::string(1, char('b' + i)), start + 30s + i * 1s).outcome),
                 int(Outcome::Stored));
    QCOMPARE(int(store.save("more", "e", start + 40s).outcome), int(Outcome::Stored));
    QCOMPARE(store.count(), std::size_t(6));
    const auto full = store.save("more", "f", start + 60s);
    QCOMPARE(int(full.outcome), int(Outcome::Full));
    QCOMPARE(full.retry_after, 60LL); // when the first is two minutes old
    // At 2:30, the oldest unsent ones (0:00, 0:20, 0:30) make room below the high-water mark.
    const auto later = store.save("more", "f", start + 150s);
    QCOMPARE(int(later.outcome), int(Outcome::Stored));
    QCOMPARE(store.count(), std::size_t(4));
    QVERIFY(!store.take(first.name));
    QCOMPARE(store.oldest().value_or(Clock::time_point()), start + 31s);

    // An hour on, the rest (0:31, 0:32, 0:40) expire in turn.
    QCOMPARE(store.sweep(start + 3600s + 31s), std::size_t(0));
    QCOMPARE(store.sweep(start + 3600s + 41s), std::size_t(3));
    QCOMPARE(store.count(), std::size_t(1));
    QCOMPARE(store.take(later.name).value_or("none"), std::string("more"));
}

void StateStoreTest::analyticsStoredAndCounted()
{
    auto db = open();
    QVERIFY(db);
    pib::AnalyticsStore hits(*db);
    const long long day = pib::day_number(t0);
    hits.record({{"v", "home"}, {"tid", "T"}}, t0);
    hits.record({{"v", "home"}, {"t", "2"}}, t0 + 1s);
    hits.record({{"v", "C\xc3\xa2n y Bore"}}, t0 + 2s);
    hits.record({{"v", "home"}}, t0 + 24h);
    hits.record({{"odd", "\x01\xff"}}, t0 + 24h); // no view
    QCOMPARE(hits.size(), std::size_t(5));
    QCOMPARE(QByteArray::fromStdString(hits.page(1, 2).json),
             QByteArray("[{\"tid\":\"T\",\"v\":\"home\"},\n{\"t\":\"2\",\"v\":\"home\"}]\n"));
    QVERIFY(hits.page(1, 2).more);
    QVERIFY(!hits.page(3, 2).more);
    QCOMPARE(QByteArray::fromStdString(hits.page(3, 2).json), QByteArray("[{\"odd\":\"\\u0001\xef\xbf\xbd\"}]\n"));
    QCOMPARE(QByteArray::fromStdString(hits.page(4, 2).json), QByteArray("[]\n"));

    const std::vector<pib::DailyCount> counts = hits.daily_counts(day, day + 1);
    QCOMPARE(counts.size(), std::size_t(4));
    QCOMPARE(counts[0].view, std::string("C\xc3\xa2n y Bore"));
    QCOMPARE(counts[1].view, std::string("home"));
    QCOMPARE(counts[1].hits, 2LL);
    QCOMPARE(counts[2].view, std::string()); // the hit without one
    QCOMPARE(counts[3].day, day + 1);
    QCOMPARE(hits.daily_counts(day + 1, day + 1).size(), std::size_t(2));
    QCOMPARE(hits.daily_counts(day, day + 1, 1).size(), std::size_t(1)); // bounded

    // Many hits of one view at once, from two processes: each counted once.
    auto other = open(8);
    pib::AnalyticsStore elsewhere(*other);
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i)
                (w % 2 ? hits : elsewhere).record({{"v", "burst"}}, t0 + 48h);
        });
    for (std::thread& writer : writers)
        writer.join();
    QCOMPARE(hits.daily_counts(day + 2, day + 2).at(0).hits, 200LL);
    QCOMPARE(hits.size(), std::size_t(205));

    // Past its bound (counted now and then), new hits are refused until there is room.
    pib::AnalyticsStore capped(*db, 206);
    capped.check_room();
    QVERIFY(capped.record({{"v", "one more"}}, t0 + 48h));
    capped.check_room();
    QVERIFY(!capped.record({{"v", "too many"}}, t0 + 48h));
    QCOMPARE(hits.size(), std::size_t(206));
    QCOMPARE(capped.apply_retention(t0 + 48h, 0), std::size_t(5));
    capped.check_room();
    QVERIFY(capped.record({{"v", "room again"}}, t0 + 48h));
}

void StateStoreTest::analyticsRetention()
{
    auto db = open();
    QVERIFY(db);
    pib::AnalyticsStore hits(*db);
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i <= d; ++i)
            hits.record({{"v", "day" + std::to_string(d)}}, t0 + d * 24h + 1h);
    QCOMPARE(hits.size(), std::size_t(15));
    // Kept two days after the day they came: on day 4, days 0 and 1 go.
    QCOMPARE(hits.apply_retention(t0 + 4 * 24h + 5h, 2), std::size_t(3));
    QCOMPARE(hits.size(), std::size_t(12));
    const long long day = pib::day_number(t0);
    QCOMPARE(hits.daily_counts(day, day + 4).front().day, day + 2);
    QVERIFY(QByteArray::fromStdString(hits.page(1, 1).json).contains("day2"));
    QCOMPARE(hits.apply_retention(t0 + 4 * 24h + 5h, 2), std::size_t(0));
    QCOMPARE(hits.apply_retention(t0 + 100 * 24h, 90), std::size_t(12));
    QCOMPARE(hits.size(), std::size_t(0));
}

// Two processes, four workers each, on 40 messages: each delivered once, none left.
void StateStoreTest::mailQueueClaimsEachOnce()
{
    auto a = open(8), b = open(8);
    QVERIFY(a && b);
    auto* counting_a = new CountingOutbox(state_ + "/outbox");
    auto* counting_b = new CountingOutbox(state_ + "/outbox-b");
    mail::MailQueue queue_a(*a, std::unique_ptr<mail::Delivery>(counting_a), 3, 60s, 100, 300s);
    mail::MailQueue queue_b(*b, std::unique_ptr<mail::Delivery>(counting_b), 3, 60s, 100, 300s);
    constexpr int messages = 40;
    a->transact(Mode::Write, [&](store::Connection& c) {
        for (int i = 0; i < messages; ++i)
            QCOMPARE(int(queue_a.enqueue(c, "test", "from@example.org", "to@example.org",
                                         "message " + std::to_string(i), t0)),
                     int(mail::MailQueue::Queued::Yes));
    });
    QCOMPARE(queue_b.count(), std::size_t(messages));
    std::atomic<int> delivered = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (;;) {
                try {
                    if (!(w % 2 ? queue_a : queue_b).deliver_one(t0 + 1s))
                        return;
                    ++delivered;
                } catch (const store::Unavailable&) {
                    std::this_thread::sleep_for(10ms);
                }
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    QCOMPARE(delivered.load(), messages);
    QCOMPARE(queue_a.count(), std::size_t(0));
    const QStringList files = QDir(state_ + "/outbox").entryList(QDir::Files) +
                              QDir(state_ + "/outbox-b").entryList(QDir::Files);
    QCOMPARE(files.size(), messages);
    std::map<std::string, int> counts = counting_a->counts();
    for (const auto& [message, times] : counting_b->counts())
        counts[message] += times;
    QCOMPARE(int(counts.size()), messages);
    for (const auto& [message, times] : counts)
        QVERIFY2(times == 1, message.c_str());
}

// A worker that claimed a message and died holds it only until its lease runs out; a try
// that fails comes back after its wait.
void StateStoreTest::mailQueueLeaseOutlivesItsWorker()
{
    auto db = open();
    QVERIFY(db);
    auto* counting = new CountingOutbox(state_ + "/outbox");
    mail::MailQueue queue(*db, std::unique_ptr<mail::Delivery>(counting), 3, 60s, 2, 300s);
    db->transact(Mode::Write, [&](store::Connection& c) {
        QCOMPARE(int(queue.enqueue(c, "test", "f@example.org", "t@example.org", "one", t0)),
                 int(mail::MailQueue::Queued::Yes));
        QCOMPARE(int(queue.enqueue(c, "test", "f@example.org", "t@example.org", "two", t0)),
                 int(mail::MailQueue::Queued::Yes));
        QCOMPARE(int(queue.enqueue(c, "test", "f@example.org", "t@example.org", "three", t0)),
                 int(mail::MailQueue::Queued::Full));
        // A process claimed "one" at t0 and was killed.
        c.exec("UPDATE mail_queue SET lease_ms = $1, lease_token = 'dead' WHERE message = $2",
               {store::epoch_ms(t0 + 300s), store::Param::blob("one")});
    });
    counting->fail_next_ = true;
    QVERIFY(queue.deliver_one(t0 + 1s)); // "two", failing: again in a minute
    QVERIFY(!queue.deliver_one(t0 + 2s));
    QCOMPARE(queue.counts().retrying, std::size_t(1));
    QCOMPARE(queue.counts().oldest.value_or(Clock::time_point()), t0);
    QVERIFY(!queue.deliver_one(t0 + 299s)); // the dead worker's lease holds "one"
    const auto later = Clock::now() + 2h;   // past the lease and the retry wait
    QVERIFY(queue.deliver_one(later));
    QVERIFY(queue.deliver_one(later));
    QVERIFY(!queue.deliver_one(later));
    QCOMPARE(queue.count(), std::size_t(0));
    QCOMPARE(counting->counts().at("one"), 1);
    QCOMPARE(counting->counts().at("two"), 2);
    QCOMPARE(QDir(state_ + "/outbox").entryList(QDir::Files).size(), 2);
}

void StateStoreTest::retryWaitsDoubleUpToAnHour()
{
    auto db = open();
    QVERIFY(db);
    mail::MailQueue queue(*db, mail::make_outbox_delivery((state_ + "/unused-outbox").toStdString()), 8, 60s, 10,
                          300s);
    const QList<QPair<int, int>> waits = {{1, 60}, {2, 120}, {3, 240}, {6, 1920}, {7, 3600}, {30, 3600}};
    for (const auto& [tries, seconds] : waits)
        QCOMPARE(queue.delay_after(std::size_t(tries)).count(), seconds);
}

// A name is one account of one role: the commands of one role never reach the other's.
void StateStoreTest::staffRoleKeepsToItsAccounts()
{
    auto db = open();
    QVERIFY(db);
    community::AccountStore accounts(*db);
    using Change = community::AccountStore::Change;
    QCOMPARE(int(accounts.add("Gwen", "staff-password", community::Role::Staff)), int(Change::Done));
    QCOMPARE(int(accounts.add("gwen", "user-password")), int(Change::Exists));
    QVERIFY(accounts.has("GWEN", community::Role::Staff));
    QVERIFY(!accounts.has("Gwen", community::Role::User));
    QVERIFY(!accounts.has("' OR '1'='1", community::Role::Staff));
    QCOMPARE(int(accounts.remove("Gwen")), int(Change::Missing));
    QCOMPARE(int(accounts.set_password("Gwen", "new-password")), int(Change::Missing));
    QCOMPARE(int(accounts.set_password("gwen", "short", community::Role::Staff)), int(Change::BadPassword));
    QCOMPARE(int(accounts.set_password("gwen", "new-password", community::Role::Staff)), int(Change::Done));
    QVERIFY(!accounts.check("Gwen", "staff-password", community::Role::Staff));
    // Seen at once by another process on the store.
    auto other = open();
    community::AccountStore elsewhere(*other);
    QCOMPARE(elsewhere.check("Gwen", "new-password", community::Role::Staff).value_or("-"), std::string("Gwen"));
    QCOMPARE(int(elsewhere.remove("gwen", community::Role::Staff)), int(Change::Done));
    QVERIFY(!accounts.has("Gwen", community::Role::Staff));
}

// Studio sessions: known to every process on the store, ended by idleness and by age, a few per
// staff member, and only hashes of their tokens stored.
void StateStoreTest::studioSessions()
{
    auto db = open();
    auto other = open();
    QVERIFY(db && other);
    const std::int64_t now = 1'750'000'000, idle = 1800, lifetime = 12 * 3600;
    pib::studio::Sessions here(*db, idle, lifetime), there(*other, idle, lifetime);
    const auto opened = here.open("Gwen", now);
    QVERIFY(opened);
    const auto found = there.find(opened->token, now + 60);
    QVERIFY(found);
    QCOMPARE(found->staff, std::string("Gwen"));
    QCOMPARE(found->form_token, opened->form_token);
    const store::Result ids = db->transact(Mode::Read, [](store::Connection& c) {
        return c.exec("SELECT id FROM studio_sessions");
    });
    QCOMPARE(ids.size(), std::size_t(1));
    QVERIFY(ids.text(0, 0) != opened->token);
    for (const char* forged : {"", "00", "' OR '1'='1", "zz"})
        QVERIFY(!here.find(forged, now));
    QVERIFY(!here.find(std::string(64, '0'), now));

    // Each use moves the idle end on; the lifetime holds whatever the use.
    std::int64_t at = now + 60;
    for (; at < now + lifetime - idle; at += idle - 60)
        QVERIFY(here.find(opened->token, at));
    QVERIFY(!here.find(opened->token, now + lifetime + 1));
    const auto idler = here.open("Gwen", now);
    QVERIFY(here.find(idler->token, now + idle));
    QVERIFY(!there.find(idler->token, now + 2 * idle + 1));
    QVERIFY(!here.find(idler->token, now + idle)); // gone for good

    // Closing: one, or all of a staff member's (by any spelling of the name).
    const auto a = here.open("Gwen", now), b = here.open("Gwen", now), c = here.open("Huw", now);
    there.close(a->token);
    QVERIFY(!here.find(a->token, now));
    QVERIFY(here.find(b->token, now));
    there.close_all("GWEN");
    QVERIFY(!here.find(b->token, now));
    QVERIFY(here.find(c->token, now));

    // At most max_per_staff at once: the oldest go.
    std::vector<std::string> tokens;
    for (int i = 0; i < pib::studio::Sessions::max_per_staff + 2; ++i)
        tokens.push_back(here.open("Huw", now + i)->token);
    QVERIFY(!there.find(c->token, now + 20));
    QVERIFY(!there.find(tokens[0], now + 20));
    QVERIFY(!there.find(tokens[1], now + 20));
    QVERIFY(there.find(tokens[2], now + 20));
    QVERIFY(there.find(tokens.back(), now + 20));
}

// The daily counts by language: a hit's "lang" when it is en or cy, none otherwise.
void StateStoreTest::analyticsByLanguage()
{
    auto db = open();
    QVERIFY(db);
    pib::AnalyticsStore hits(*db);
    const long long day = pib::day_number(t0);
    for (const auto& [view, lang] : std::vector<std::pair<std::string, std::string>>{
             {"song:Mi welais Jac y Do", "cy"}, {"song:Mi welais Jac y Do", "cy"}, {"song:Mi welais Jac y Do", "en"},
             {"song:Mi welais Jac y Do", "fr"}, {"song:Mi welais Jac y Do", ""}, {"game:shapes", "en"}})
        hits.record(lang.empty() ? pib::FormFields{{"v", view}} : pib::FormFields{{"v", view}, {"lang", lang}}, t0);
    const std::vector<pib::DailyCount> by_language = hits.language_counts(day, day);
    QCOMPARE(by_language.size(), std::size_t(4));
    QCOMPARE(by_language[0].view, std::string("game:shapes"));
    QCOMPARE(by_language[0].language, std::string("en"));
    QCOMPARE(by_language[1].language, std::string()); // fr and none
    QCOMPARE(by_language[1].hits, 2LL);
    QCOMPARE(by_language[2].language, std::string("cy"));
    QCOMPARE(by_language[2].hits, 2LL);
    QCOMPARE(by_language[3].language, std::string("en"));
    // Per view, as before, all languages together.
    const std::vector<pib::DailyCount> per_view = hits.daily_counts(day, day);
    QCOMPARE(per_view.size(), std::size_t(2));
    QCOMPARE(per_view[1].hits, 5LL);
    QCOMPARE(hits.language_counts(day, day, 2).size(), std::size_t(2)); // bounded
}

// A store made by the first schema (daily counts without their language) moves on with its
// counts kept, as counted without one.
void StateStoreTest::countsKeptFromTheFirstSchema()
{
    {
        auto db = open();
        QVERIFY(db);
        db->transact(Mode::Write, [](store::Connection& c) {
            c.exec("DROP TABLE studio_sessions");
            c.exec("DROP TABLE view_counts");
            c.exec("CREATE TABLE view_counts (day INTEGER NOT NULL, view TEXT NOT NULL, shard INTEGER NOT NULL,"
                   " hits BIGINT NOT NULL, PRIMARY KEY (day, view, shard))");
            c.exec("INSERT INTO view_counts (day, view, shard, hits) VALUES (20000, 'song:Si hei lwli', 3, 7),"
                   " (20000, 'song:Si hei lwli', 9, 2)");
            c.exec("UPDATE schema_version SET version = 1");
        });
    }
    auto db = open();
    QVERIFY(db);
    QCOMPARE(db->schema_version(), store::newest_schema_version());
    pib::AnalyticsStore hits(*db);
    hits.record({{"v", "song:Si hei lwli"}, {"lang", "cy"}}, Clock::time_point(std::chrono::hours(24 * 20000)));
    const std::vector<pib::DailyCount> counts = hits.language_counts(20000, 20000);
    QCOMPARE(counts.size(), std::size_t(2));
    QCOMPARE(counts[0].language, std::string());
    QCOMPARE(counts[0].hits, 9LL);
    QCOMPARE(counts[1].language, std::string("cy"));
    QCOMPARE(hits.daily_counts(20000, 20000).at(0).hits, 10LL);
}

QTEST_GUILESS_MAIN(StateStoreTest)
#include "test_state_store.moc"
