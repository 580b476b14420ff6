// The community site of the real server: the credential check the app's
// sign-in dialog posts, the account commands, the attempt limits and the
// registration pages. (The accounts and the limits in the store, on both
// engines: test_state_store.)

#include "community/accounts.h"

#include "server_client.h"
#include "test_store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <latch>
#include <thread>

namespace community = pib::community;

namespace {

// What the app reads from a reply: the root's for_user and its `correct`.
struct Verdict {
    bool xml = false;
    QString for_user;
    QString correct;
    QString error;
    QString retry_after; // the root's attribute
};

Verdict read_verdict(const QByteArray& body)
{
    Verdict verdict;
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement())
        return verdict;
    verdict.for_user = xml.attributes().value("for_user").toString();
    verdict.retry_after = xml.attributes().value("retry_after").toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("correct"))
            verdict.correct = xml.readElementText();
        else if (xml.name() == QLatin1String("error"))
            verdict.error = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    verdict.xml = !xml.hasError();
    return verdict;
}

Reply check(int port, const QByteArray& user, const QByteArray& password)
{
    return post_form(port, "/community/api/check_credentials.xml", url_encoded({{"username", user}, {"password", password}}));
}

Reply register_user(int port, const QByteArray& lang, const QByteArray& user, const QByteArray& password,
                    const QByteArray& again, const QList<QByteArray>& headers = {})
{
    return post_form(port, "/community/" + lang + "/cyfrif/logio-mewn",
                url_encoded({{"username", user}, {"password", password}, {"password2", again}}), headers);
}

// Runs the server binary once with `arguments`, `input` on its standard input.
struct Run {
    // Keeps -1 if the process does not finish within guard_ms, so comparisons with 0 or 1 fail
    // instead of passing by accident.
    int exit_code = -1;
    QString out;
    QString err;
};

Run run(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(PIB_SERVER_BIN), with_test_store(arguments));
    process.waitForStarted(guard_ms);
    process.write(input);
    process.closeWriteChannel();
    Run result;
    if (process.waitForFinished(guard_ms))
        result.exit_code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class CommunitySiteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void validNames_data();
    void validNames();
    void takesEarlierAccounts();

    void accountCommands();
    void checkCredentials_data();
    void checkCredentials();
    void sameAnswerForUnknownAndWrong();
    void seesUsersAddedWhileRunning();
    void attemptLimits();
    void classroomShareOneAddress();
    void triesSentAtOnceMeetTheLimit();

    void pages_data();
    void pages();
    void registration();

    void passwordsNeverLogged(); // last: stops the shared server

private:
    // The one-shot account commands and the shared server are both given this folder, so they work
    // on the same accounts.
    QString state() const { return dir_.filePath("state"); }
    QStringList with_state(const QStringList& arguments) const { return QStringList{"--state-dir", state()} + arguments; }

    QTemporaryDir dir_;
    // Declared after dir_ and therefore destroyed before it: the process is stopped while its
    // content and state folders still exist.
    Server server_;
    QStringList passwords_; // every password used, for the log check
};

void CommunitySiteTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // sodium_init() returns 1 when the library was already initialised, so only negative values
    // are failures.
    QVERIFY(sodium_init() >= 0);
    QVERIFY(QDir().mkpath(dir_.filePath("content")));
    passwords_ << "seren-wib-123" << "Tr0ed-y-Rhiw";
    // The password goes in on standard input, not as an argument. Both accounts exist before the
    // server starts.
    QCOMPARE(run(with_state({"--add-user", "Alys"}), "seren-wib-123\n").exit_code, 0);
    QCOMPARE(run(with_state({"--add-user", "Gŵyn ap Siôn"}), "Tr0ed-y-Rhiw\n").exit_code, 0);
    // The tests send many wrong passwords from one address. The high attempt limit keeps those
    // failures from turning into 429 replies in tests that expect 200.
    QVERIFY(server_.start({"--port", "0", "--content", dir_.filePath("content"), "--state-dir", state(),
                           "--login-attempts", "1000"}));
}

void CommunitySiteTest::validNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << QByteArray("Alys") << true;
    QTest::newRow("Welsh letters") << QByteArray("Gŵyn ŷd Siân Ẁil Ỳr") << true;
    QTest::newRow("apostrophes, dot, dash, underscore") << QByteArray("O’Brien-o'r_Rhos.2") << true;
    QTest::newRow("two characters") << QByteArray("Al") << true;
    // This row and "33 characters" mark the upper bound from both sides, as the two-character and
    // one-character rows do for the lower one.
    QTest::newRow("32 characters") << QByteArray(32, 'a') << true;
    QTest::newRow("one character") << QByteArray("A") << false;
    QTest::newRow("33 characters") << QByteArray(33, 'a') << false;
    QTest::newRow("leading space") << QByteArray(" Alys") << false;
    QTest::newRow("trailing dot") << QByteArray("Alys.") << false;
    QTest::newRow("markup") << QByteArray("<b>Alys</b>") << false;
    QTest::newRow("SQL") << QByteArray("x'); DROP TABLE accounts;--") << false;
    QTest::newRow("tab") << QByteArray("Al\tys") << false;
    QTest::newRow("escape sequence") << QByteArray("Al\x1b[2Jys") << false;
    // The byte 0xff cannot occur in UTF-8, so this name has to be refused as an encoding, not for
    // a particular character.
    QTest::newRow("not UTF-8") << QByteArray("Al\xffys") << false;
    QTest::newRow("other script") << QByteArray("名前") << false;
}

void CommunitySiteTest::validNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, valid);
    // The view gets its length from the byte array, so validation sees exactly the bytes of the
    // row without relying on a terminator.
    QCOMPARE(community::AccountStore::is_valid_name(std::string_view(name.constData(), name.size())), valid);
}

// The accounts file of an earlier version is taken into the store at start.
void CommunitySiteTest::takesEarlierAccounts()
{
    QTemporaryDir folder;
    const QString state = folder.filePath("s");
    QVERIFY(QDir().mkpath(state + "/community"));
    const QString file = state + "/community/accounts.sqlite";
    char hash[crypto_pwhash_STRBYTES];
    QCOMPARE(crypto_pwhash_str_alg(hash, "seren-wib-123", 13, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                   crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13),
             0);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE accounts (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
                          " password_hash TEXT NOT NULL, created INTEGER NOT NULL)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO accounts VALUES ('Alys', ?1, 1700000000)", -1, &insert, nullptr),
             SQLITE_OK);
    sqlite3_bind_text(insert, 1, hash, -1, SQLITE_STATIC);
    QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    Server server;
    QVERIFY(server.start({"--port", "0", "--content", dir_.filePath("content"), "--state-dir", state}));
    QCOMPARE(read_verdict(check(server.port_, "alys", "seren-wib-123").body).for_user, QString("Alys"));
    QVERIFY(!QFile::exists(file));
    QVERIFY(QFile::exists(file + ".imported"));
}

void CommunitySiteTest::accountCommands()
{
    QTemporaryDir folder;
    const QStringList in = {"--state-dir", folder.filePath("s")};

    Run added = run(in + QStringList{"--add-user", "Ceri"}, "Mynydd-Du-9\n");
    QCOMPARE(added.exit_code, 0);
    QCOMPARE(added.out, QString("added user Ceri\n"));
    QCOMPARE(run(in + QStringList{"--add-user", "Dai"}, "Castell-Coch\r\n").exit_code, 0);
    QCOMPARE(run(in + QStringList{"--list-users"}).out, QString("Ceri\nDai\n"));

    const struct {
        QStringList arguments;
        QByteArray input;
        const char* message;
    } refused[] = {
        {{"--add-user", "ceri"}, "another-one\n", "already"},
        {{"--add-user", "C"}, "Mynydd-Du-9\n", "user name"},
        {{"--add-user", "Eirlys"}, "short\n", "password"},
        {{"--add-user", "Eirlys"}, "", "no password"},
        {{"--remove-user", "Ffion"}, "", "no user"},
        {{"--add-user", "Eirlys", "--list-users"}, "", "one account command"},
    };
    for (const auto& row : refused) {
        const Run result = run(in + row.arguments, row.input);
        QCOMPARE(result.exit_code, 1);
        QVERIFY2(result.err.contains(row.message), qPrintable(result.err));
        QVERIFY(!result.err.contains("Mynydd") && !result.out.contains("Mynydd"));
    }
    QCOMPARE(run(in + QStringList{"--remove-user", "CERI"}).exit_code, 0);
    QCOMPARE(run(in + QStringList{"--list-users"}).out, QString("Dai\n"));
    QCOMPARE(run({"--state-dir", folder.filePath("empty"), "--list-users"}).out, QString());

    // Staff are accounts of their own role: listed apart, and no community user's command reaches them.
    QCOMPARE(run(in + QStringList{"--add-staff", "Gwen"}, "Gwenllian-Seren-7\n").out, QString("added staff member Gwen\n"));
    QCOMPARE(run(in + QStringList{"--list-users"}).out, QString("Dai\n"));
    QCOMPARE(run(in + QStringList{"--list-staff"}).out, QString("Gwen\n"));
    QCOMPARE(run(in + QStringList{"--add-user", "gwen"}, "another-one\n").exit_code, 1);
    QVERIFY(run(in + QStringList{"--remove-user", "Gwen"}).err.contains("no user"));
    const auto db = open_test_store(folder.filePath("s"));
    QVERIFY(db);
    community::AccountStore accounts(*db);
    QVERIFY(!accounts.check("Gwen", "Gwenllian-Seren-7"));
    QCOMPARE(accounts.check("Gwen", "Gwenllian-Seren-7", community::AccountStore::Role::Staff).value_or("-"), std::string("Gwen"));
    QCOMPARE(run(in + QStringList{"--remove-staff", "gwen"}).exit_code, 0);
    QCOMPARE(run(in + QStringList{"--list-staff"}).out, QString());
}

void CommunitySiteTest::checkCredentials_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("forUser");

    auto fields = [](const QByteArray& user, const QByteArray& password) {
        return url_encoded({{"username", user}, {"password", password}});
    };
    QTest::newRow("right password") << fields("Alys", "seren-wib-123") << 200 << "true" << "Alys";
    QTest::newRow("name in other case") << fields("aLYs", "seren-wib-123") << 200 << "true" << "Alys";
    QTest::newRow("Welsh name") << fields("Gŵyn ap Siôn", "Tr0ed-y-Rhiw") << 200 << "true" << "Gŵyn ap Siôn";
    QTest::newRow("wrong password") << fields("Alys", "seren-wib-124") << 200 << "false" << "";
    QTest::newRow("another's password") << fields("Alys", "Tr0ed-y-Rhiw") << 200 << "false" << "";
    QTest::newRow("unknown user") << fields("Nobody", "seren-wib-123") << 200 << "false" << "";
    QTest::newRow("empty password") << fields("Alys", "") << 200 << "false" << "";
    QTest::newRow("hostile name") << fields("' OR '1'='1", "x' OR '1'='1") << 200 << "false" << "";
    // A name far beyond the 32 characters allowed is answered like any unknown user, not as a bad
    // request.
    QTest::newRow("very long name") << fields(QByteArray(3000, 'a'), "x") << 200 << "false" << "";
    // A missing field is a malformed request and gives 400, whereas the empty password above is
    // only a wrong one and gives 200. Both still carry an XML verdict of "false".
    QTest::newRow("no password field") << QByteArray("username=Alys") << 400 << "false" << "";
    QTest::newRow("empty body") << QByteArray() << 400 << "false" << "";
}

void CommunitySiteTest::checkCredentials()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, correct);
    QFETCH(QString, forUser);

    const Reply reply = post_form(server_.port_, "/community/api/check_credentials.xml", body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("content-type"), QByteArray("application/xml; charset=utf-8"));
    const Verdict verdict = read_verdict(reply.body);
    // The 400 replies have to be well-formed XML too.
    QVERIFY2(verdict.xml, reply.body);
    QCOMPARE(verdict.correct, correct);
    QCOMPARE(verdict.for_user, forUser);
}

void CommunitySiteTest::sameAnswerForUnknownAndWrong()
{
    // A wrong password and an unknown name must look alike, or the replies would tell which names
    // are registered. Status, body and headers are all compared.
    const Reply wrong = check(server_.port_, "Alys", "not-her-password");
    const Reply unknown = check(server_.port_, "Nobody-at-all", "not-her-password");
    QCOMPARE(wrong.status, unknown.status);
    QCOMPARE(wrong.body, unknown.body);
    // Only the Date header may differ: the second can tick over between the two.
    const auto without_date = [](QList<QPair<QByteArray, QByteArray>> headers) {
        // The lambda takes the list by value, so the replies keep their own headers. parse_head
        // has already lowered the names, so "date" matches.
        headers.removeIf([](const auto& h) { return h.first == "date"; });
        return headers;
    };
    QCOMPARE(without_date(wrong.headers), without_date(unknown.headers));
    QCOMPARE(http(server_.port_, "GET", "/community/api/check_credentials.xml").status, 405);
}

void CommunitySiteTest::seesUsersAddedWhileRunning()
{
    passwords_ << "Afon-Taf-77";
    // Asking before the account exists also shows that an earlier "unknown" answer is not
    // remembered once the user is added by another process.
    QCOMPARE(read_verdict(check(server_.port_, "Elin", "Afon-Taf-77").body).correct, QString("false"));
    QCOMPARE(run(with_state({"--add-user", "Elin"}), "Afon-Taf-77\n").exit_code, 0);
    QCOMPARE(read_verdict(check(server_.port_, "Elin", "Afon-Taf-77").body).for_user, QString("Elin"));
    QCOMPARE(run(with_state({"--remove-user", "Elin"})).exit_code, 0);
    QCOMPARE(read_verdict(check(server_.port_, "Elin", "Afon-Taf-77").body).correct, QString("false"));
}

// The counting itself, on a clock of the test's own.
void CommunitySiteTest::attemptLimits()
{
    QTemporaryDir folder;
    const QString limited = folder.filePath("s");
    QCOMPARE(run({"--state-dir", limited, "--add-user", "Alys"}, "seren-wib-123\n").exit_code, 0);
    QCOMPARE(run({"--state-dir", limited, "--add-user", "Bryn"}, "Bryn-bach-1\n").exit_code, 0);
    Server server;
    QVERIFY(server.start({"--port", "0", "--content", dir_.filePath("content"), "--state-dir", limited,
                          "--login-attempts", "2"}));
    const int port = server.port_;
    auto verdict = [&](const QByteArray& user, const QByteArray& password) {
        const Reply reply = check(port, user, password);
        const Verdict v = read_verdict(reply.body);
        return QString::number(reply.status) + " " + v.correct + (v.error.isEmpty() ? "" : " " + v.error);
    };
    const QString ok = "200 true", wrong = "200 false", blocked = "429 false too_many_attempts";

    // Per user name, known or not alike: two failures, then even the right
    // password is turned away, with the wait in the reply and its header.
    QCOMPARE(verdict("Alys", "guess-1"), wrong);
    QCOMPARE(verdict("ALYS", "guess-2"), wrong);
    QCOMPARE(verdict("Alys", "seren-wib-123"), blocked);
    const Reply held = check(port, "Alys", "seren-wib-123");
    const Verdict waiting = read_verdict(held.body);
    QVERIFY2(waiting.xml, held.body);
    QCOMPARE(waiting.for_user, QString());
    const int wait = waiting.retry_after.toInt();
    QVERIFY2(wait > 400 && wait <= 450, qPrintable(waiting.retry_after)); // one try back in 15/2 minutes
    QCOMPARE(held.header("retry-after"), waiting.retry_after.toUtf8());
    QCOMPARE(verdict("Ceri", "guess-1"), wrong);
    QCOMPARE(verdict("Ceri", "guess-2"), wrong);
    QCOMPARE(verdict("Ceri", "guess-3"), blocked);
    // Other names are not held up; a success clears its own count.
    QCOMPARE(verdict("Bryn", "guess-1"), wrong);
    QCOMPARE(verdict("Bryn", "Bryn-bach-1"), ok);
    QCOMPARE(verdict("Bryn", "guess-2"), wrong);
    QCOMPARE(verdict("Bryn", "Bryn-bach-1"), ok);
    // Replies that let the password through carry no wait.
    QCOMPARE(read_verdict(check(port, "Bryn", "Bryn-bach-1").body).retry_after, QString());
}

// A school shares one address: many children mistyping there hold back only their own names,
// while one address spraying new names is bound all the same.
void CommunitySiteTest::classroomShareOneAddress()
{
    QTemporaryDir folder;
    const QString limited = folder.filePath("s");
    QCOMPARE(run({"--state-dir", limited, "--add-user", "Bryn"}, "Bryn-bach-1\n").exit_code, 0);
    Server server;
    // One failure per name; twenty names may start failing from one address.
    QVERIFY(server.start({"--port", "0", "--content", dir_.filePath("content"), "--state-dir", limited,
                          "--login-attempts", "1"}));
    const int port = server.port_;
    auto status = [&](const QByteArray& user, const QByteArray& password) { return check(port, user, password).status; };

    for (int i = 1; i <= 10; ++i)
        QCOMPARE(status("plentyn-" + QByteArray::number(i), "guess"), 200);
    QCOMPARE(status("plentyn-1", "guess"), 429); // held by its own failure
    QCOMPARE(read_verdict(check(port, "Bryn", "Bryn-bach-1").body).for_user, QString("Bryn"));
    for (int i = 11; i <= 20; ++i)
        QCOMPARE(status("plentyn-" + QByteArray::number(i), "guess"), 200);
    // Twenty names started failing here: the next new one waits for the address.
    const Reply sprayed = check(port, "plentyn-21", "guess");
    QCOMPARE(sprayed.status, 429);
    const int wait = read_verdict(sprayed.body).retry_after.toInt();
    QVERIFY2(wait > 0 && wait <= 45, sprayed.body); // one name back every 15/20 minutes
}

// Tries sent all at once are counted before their passwords are checked: no more than the
// limit get a check, and the right password is held back after them.
void CommunitySiteTest::triesSentAtOnceMeetTheLimit()
{
    QTemporaryDir folder;
    const QString limited = folder.filePath("s");
    QCOMPARE(run({"--state-dir", limited, "--add-user", "Alys"}, "seren-wib-123\n").exit_code, 0);
    Server server;
    QVERIFY(server.start({"--port", "0", "--content", dir_.filePath("content"), "--state-dir", limited,
                          "--login-attempts", "5"}));
    const int port = server.port_;

    constexpr int tries = 60;
    std::vector<int> statuses(tries, 0);
    std::latch ready(tries);
    std::vector<std::thread> senders;
    for (int i = 0; i < tries; ++i)
        senders.emplace_back([&, i] {
            ready.arrive_and_wait();
            statuses[i] = check(port, "Alys", "guess-" + QByteArray::number(i)).status;
        });
    for (std::thread& sender : senders)
        sender.join();
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), 5L);
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 429), long(tries - 5));
    QCOMPARE(check(port, "Alys", "seren-wib-123").status, 429);
}

void CommunitySiteTest::passwordsNeverLogged()
{
    QCOMPARE(register_user(server_.port_, "en", "Heledd", "Cwm-Rhondda-5", "Cwm-Rhondda-5").status, 201);
    passwords_ << "Cwm-Rhondda-5";
    QCOMPARE(read_verdict(check(server_.port_, "Heledd", "Cwm-Rhondda-5").body).correct, QString("true"));
    // Output must be complete before it is searched: the process is stopped and waited for, then
    // lines() collects what is still buffered.
    server_.process_.kill();
    QVERIFY(server_.finish());
    const QStringList lines = server_.lines();
    // These two checks prove that requests are logged at all; with an empty log the search for
    // passwords below would pass without meaning anything.
    QVERIFY(!lines.filter(QRegularExpression("^POST /community/en/cyfrif/logio-mewn 201 \\d+$")).isEmpty());
    QVERIFY(!lines.filter(QRegularExpression("^POST /community/api/check_credentials.xml 200 \\d+$")).isEmpty());
    // lines() has taken standard output, and standard error is read separately, so both streams
    // are searched.
    const QString output = lines.join('\n') + QString::fromUtf8(server_.process_.readAllStandardError());
    for (const QString& password : passwords_)
        QVERIFY2(!output.contains(password), qPrintable(password));
}

void CommunitySiteTest::pages_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("texts");

    // The language links are relative. From /community/en/cyfrif/logio-mewn, "../../" leads to
    // /community/, so the link ends at /community/cy/cyfrif/logio-mewn.
    QTest::newRow("English") << QByteArray("/community/en/cyfrif/logio-mewn") << "en"
                             << QStringList{"Make your Pib account", "Ask a grown-up", "Password again",
                                            "href=\"../../cy/cyfrif/logio-mewn\""};
    QTest::newRow("Welsh") << QByteArray("/community/cy/cyfrif/logio-mewn") << "cy"
                           << QStringList{"Creu dy gyfrif Pib", "Gofynna i oedolyn", "Cyfrinair eto",
                                          "href=\"../../en/cyfrif/logio-mewn\""};
    QTest::newRow("front page") << QByteArray("/community/") << "cy"
                                << QStringList{"Cymuned Pib", "href=\"en/cyfrif/logio-mewn\"",
                                               "href=\"cy/cyfrif/logio-mewn\""};
}

void CommunitySiteTest::pages()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, lang);
    QFETCH(QStringList, texts);

    const Reply reply = http(server_.port_, "GET", target);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=utf-8"));
    QVERIFY(reply.header("content-security-policy").contains("default-src 'none'"));
    const QString html = QString::fromUtf8(reply.body);
    QVERIFY(html.contains(QString("<html lang=\"%1\">").arg(lang)));
    for (const QString& text : texts)
        QVERIFY2(html.contains(text), qPrintable(text));
    // Only the front page target ends in a slash, and it has no form to look for.
    if (!target.endsWith('/'))
        for (const char* field : {"name=\"username\"", "name=\"password\"", "name=\"password2\""})
            QVERIFY2(html.contains(field), field);

    // The redirect adds the slash that the front page's relative links need: from /community,
    // "en/cyfrif/logio-mewn" would resolve to /en/cyfrif/logio-mewn.
    const Reply bare = http(server_.port_, "GET", "/community");
    QCOMPARE(bare.status, 301);
    QVERIFY(bare.header("location").endsWith("/community/"));
}

void CommunitySiteTest::registration()
{
    // A fresh server: registrations are limited per address.
    QTemporaryDir folder;
    Server server;
    QVERIFY(server.start({"--port", "0", "--content", dir_.filePath("content"), "--state-dir", folder.filePath("s")}));
    const int port = server.port_;

    // The first post counted against this address.
    const Reply made = register_user(port, "cy", "Gwenllian", "Castell-1", "Castell-1");
    QCOMPARE(made.status, 201);
    QVERIFY(QString::fromUtf8(made.body).contains("Mae dy gyfrif yn barod"));
    QVERIFY(made.body.contains("<strong>Gwenllian</strong>"));
    // Signing in with the name in lower case gives back the registered spelling.
    QCOMPARE(read_verdict(check(port, "gwenllian", "Castell-1").body).for_user, QString("Gwenllian"));

    // Each row has a single fault. In the two 403 rows the fields are valid and only the header
    // points to another site, so the refusal must come from that header.
    const struct {
        QByteArray lang, user, password, again;
        QList<QByteArray> headers;
        int status;
        const char* text;
    } rows[] = {
        {"en", "GWENLLIAN", "Castell-2", "Castell-2", {}, 409, "Someone already has that name"},
        {"cy", "Gwenllian", "Castell-2", "Castell-2", {}, 409, "Mae gan rywun yr enw"},
        {"en", "Iolo", "Castell-2", "Castell-3", {}, 400, "not the same"},
        {"en", "Iolo", "abc", "abc", {}, 400, "at least 6"},
        {"en", "<script>x</script>", "Castell-2", "Castell-2", {}, 400, "can’t be used"},
        {"en", "Iolo", "Castell-2", "Castell-2", {"Origin: http://evil.example"}, 403, "use this page"},
        {"en", "Iolo", "Castell-2", "Castell-2", {"Sec-Fetch-Site: cross-site"}, 403, "use this page"},
    };
    for (const auto& row : rows) {
        const Reply reply = register_user(port, row.lang, row.user, row.password, row.again, row.headers);
        QCOMPARE(reply.status, row.status);
        QVERIFY2(QString::fromUtf8(reply.body).contains(QString::fromUtf8(row.text)), row.text);
        // Holds for every row, but matters most for the name made of markup, which must not reach
        // the page as a tag.
        QVERIFY(!reply.body.contains("<script>"));
        QVERIFY(!reply.body.contains(row.password)); // never shown again
    }
    // Iolo was tried with this password in both 403 rows, so this shows that they created no
    // account.
    QCOMPARE(read_verdict(check(port, "Iolo", "Castell-2").body).correct, QString("false"));

    // Six posts counted (not those from elsewhere); ten an hour.
    for (int i = 7; i <= 10; ++i)
        QCOMPARE(register_user(port, "en", "Iolo", "Castell-2", "x").status, 400);
    // The successful post, the two 409 rows and the three 400 rows make six, and the loop brings
    // the count to ten. This eleventh post has valid fields, so only the limit can refuse it.
    const Reply limited = register_user(port, "en", "Iolo", "Castell-2", "Castell-2");
    QCOMPARE(limited.status, 429);
    QVERIFY(limited.body.contains("Try again later"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file, so its moc output has to be included here.
QTEST_GUILESS_MAIN(CommunitySiteTest)
#include "test_community_site.moc"
