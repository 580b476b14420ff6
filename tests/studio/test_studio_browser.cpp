// The studio in a real browser: Debian's Chromium, headless, driven over the DevTools protocol
// (on a pipe) against the real server on 127.0.0.1, with the real content tool. Signs in, a
// wrong password, pages without a session, a check whose fault links to its line, a publish and
// a rollback, the charts' counts for posted hits, a forged form, a session that runs out on the
// server's injected clock, the accessibility checker on every page in both languages, and a
// picture of every page in both languages (PIB_SHOT_DIR/studio/, default the build's tour/).

#include "server_client.h"
#include "test_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <deque>

namespace {

constexpr qint64 day = 86400;
// This is exactly 20454 times 86400, a midnight, so adding whole days lands on UTC day boundaries
// and adding 60 gives one minute past midnight.
const qint64 start_time = 1767225600; // 2026-01-01 00:00 UTC
const char* const staff_password = "Gwenllian-Seren-7";

// Chromium with the DevTools protocol on fds 3 (commands in) and 4 (replies out).
class Browser {
public:
    // Returns true once a page is attached and session_ holds its id. The two Target calls go to
    // the browser itself, because no page session exists yet; the calls after them carry session_.
    // Run it once, before other methods: without it in_ and out_ are still -1.
    bool start(const QString& profile)
    {
        // Index 0 of each pair is the read end and index 1 the write end: commands run from to[1]
        // to to[0], replies from from[1] to from[0].
        int to[2], from[2];
        // O_CLOEXEC keeps the original descriptors from being inherited across exec by this or any
        // later child process. The copies dup2 makes do not carry the flag, which is how 3 and 4
        // stay open in the browser.
        if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0)
            return false;
        // This runs in the child between fork and exec. PR_SET_PDEATHSIG has the kernel kill the
        // browser when its parent dies, so a crashed test run does not leave one behind.
        process_.setChildProcessModifier([to, from] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(to[0], 3);
            ::dup2(from[1], 4);
        });
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("/usr/bin/chromium"),
                       {"--headless", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu",
                        "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                        "--disable-background-networking", "--disable-sync", "--mute-audio",
                        "--font-render-hinting=none", "--user-data-dir=" + profile, "about:blank"});
        ::close(to[0]);
        ::close(from[1]);
        // The child's ends were closed just above, since the browser holds its own copies; if this
        // process kept from[1] open, reading from[0] could never reach end of file. From here the
        // destructor owns the two remaining ends.
        in_ = to[1];
        out_ = from[0];
        if (!process_.waitForStarted(guard_ms))
            return false;
        const QJsonObject target = call("Target.createTarget", {{"url", "about:blank"}}, false);
        // With flatten, messages for the page travel over the same pipe, marked with a sessionId,
        // instead of being wrapped inside other messages.
        const QJsonObject attached =
            call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
        session_ = attached["sessionId"].toString();
        // Page events are sent only after this call, and go() and act() both wait for
        // Page.loadEventFired.
        call("Page.enable");
        call("Runtime.enable");
        return !session_.isEmpty();
    }
    ~Browser()
    {
        if (in_ >= 0)
            ::close(in_);
        if (out_ >= 0)
            ::close(out_);
        // The kill does not depend on the browser noticing its closed pipes, and the wait reaps
        // the process before QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(guard_ms);
    }

    // Sends one command and blocks until the reply with the same id arrives, up to twice guard_ms.
    // Events that arrive meanwhile are queued in events_ for wait_event(). A write failure, a
    // protocol error and a timeout all give an empty object, so callers see missing fields and not
    // an exception.
    QJsonObject call(const QString& method, const QJsonObject& params = {}, bool in_page = true)
    {
        const int id = ++last_id_;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (in_page)
            message["sessionId"] = session_;
        QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
        // On the pipe each message ends with a zero byte; the browser would go on waiting for the
        // rest of a command without it.
        bytes.append('\0');
        // A pipe may take only part of a long message, such as the whole accessibility script, so
        // the loop carries on from the first unsent byte.
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(in_, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n <= 0)
                return {};
            sent += n;
        }
        QDeadlineTimer deadline(guard_ms * 2);
        while (!deadline.hasExpired()) {
            // The queue is searched before reading, because one read can deliver several messages
            // and the wanted reply may already be there.
            for (auto it = replies_.begin(); it != replies_.end(); ++it) {
                if ((*it)["id"].toInt() == id) {
                    // Copied before the erase, which invalidates the iterator.
                    const QJsonObject reply = *it;
                    replies_.erase(it);
                    if (reply.contains("error"))
                        qWarning() << method << reply["error"];
                    return reply["result"].toObject();
                }
            }
            read_some(int(deadline.remainingTime()));
        }
        qWarning() << "no reply to" << method;
        return {};
    }

    void forget_events() { events_.clear(); }
    // Takes the first queued event of this name out of the queue, reading more until one turns up
    // or the time is over. An event that came while call() was waiting for its reply therefore
    // still counts, and one event satisfies only one wait.
    bool wait_event(const QString& method)
    {
        QDeadlineTimer deadline(guard_ms * 2);
        while (!deadline.hasExpired()) {
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if ((*it)["method"].toString() == method) {
                    events_.erase(it);
                    return true;
                }
            }
            read_some(int(deadline.remainingTime()));
        }
        return false;
    }

    void size(int width, int height)
    {
        // Widths below 600 are laid out as a phone: 390 sets mobile, 1280 does not. The scale
        // factor of 1 makes one CSS pixel one picture pixel.
        call("Emulation.setDeviceMetricsOverride",
             {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}});
    }
    // True means that some page finished loading, not that it was the page asked for: a redirect
    // to the sign-in page or a 404 page counts too, so the tests go on to check the address, text
    // or status.
    bool go(const QString& url)
    {
        // The load event of an earlier page may still be queued and would end the wait before the
        // new page is there.
        forget_events();
        call("Page.navigate", {{"url", url}});
        return wait_event("Page.loadEventFired");
    }
    // Runs `script` in the page (a promise is waited for); its value.
    QJsonValue eval(const QString& script)
    {
        // returnByValue brings the result back as JSON instead of a handle to an object in the
        // page, so scripts here must end in a string, number, boolean or other plain data.
        const QJsonObject result = call("Runtime.evaluate", {{"expression", script}, {"returnByValue", true},
                                                             {"awaitPromise", true}});
        // A script that throws is only logged here; the failure shows in the caller's own check of
        // the value.
        if (result.contains("exceptionDetails"))
            qWarning() << "script failed:" << result["exceptionDetails"];
        return result["result"].toObject()["value"];
    }
    // Runs `script`, which leads to another page, and waits for that page.
    bool act(const QString& script)
    {
        // Cleared before the script runs and not after, since the new page's load event can arrive
        // ahead of the script's reply and must stay in the queue.
        forget_events();
        eval(script);
        return wait_event("Page.loadEventFired");
    }
    QString url() { return eval("location.href").toString(); }
    QString text() { return eval("document.body.innerText").toString(); }
    bool screenshot(const QString& file)
    {
        // The layout size gives the whole page and not just the window, and captureBeyondViewport
        // lets the clip reach below the fold. Height is capped at 6000: a page 8000 high loses its
        // last 2000 pixels.
        const QJsonObject metrics = call("Page.getLayoutMetrics");
        const QJsonObject content = metrics["cssContentSize"].toObject();
        const QJsonObject shot = call("Page.captureScreenshot",
                                      {{"format", "png"}, {"captureBeyondViewport", true},
                                       {"clip", QJsonObject{{"x", 0}, {"y", 0}, {"width", content["width"]},
                                                            {"height", std::min(content["height"].toDouble(), 6000.0)},
                                                            {"scale", 1}}}});
        QFile out(file);
        // A failed capture has no data, which decodes to nothing; writing 0 bytes is not more than
        // 0, so the result is false.
        return out.open(QIODevice::WriteOnly) &&
               out.write(QByteArray::fromBase64(shot["data"].toString().toLatin1())) > 0;
    }

private:
    // Waits for output once, reads at most one chunk and files each complete message in replies_
    // or events_. It may return with nothing new, so both callers loop around it with their own
    // deadline.
    void read_some(int wait_ms)
    {
        pollfd fd{out_, POLLIN, 0};
        // poll takes a negative timeout as waiting for ever, so the time is kept at 1 ms or more.
        if (::poll(&fd, 1, std::max(wait_ms, 1)) <= 0)
            return;
        char chunk[65536];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return;
        buffer_.append(chunk, n);
        qsizetype end;
        // One read may hold several messages and end in the middle of another. From A, zero, B,
        // zero, C the loop files A and B and leaves C in buffer_ for the next read to complete.
        // Replies carry the id of their command; events have none.
        while ((end = buffer_.indexOf('\0')) >= 0) {
            const QJsonObject message = QJsonDocument::fromJson(buffer_.left(end)).object();
            buffer_.remove(0, end + 1);
            (message.contains("id") ? replies_ : events_).push_back(message);
        }
    }

    QProcess process_;
    // -1 marks a pipe that was never opened, which the destructor then leaves alone.
    int in_ = -1, out_ = -1;
    // Raised before use, so the first id is 1 and no command has id 0, the number toInt() gives
    // for a missing id.
    int last_id_ = 0;
    QString session_;
    QByteArray buffer_;
    // Both hold messages in order of arrival. call() removes replies by id, wait_event() removes
    // events by name, and forget_events() empties only the second.
    std::deque<QJsonObject> replies_, events_;
};

// QVERIFY returns from this helper only: a file that cannot be opened marks the running test as
// failed, but the caller carries on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The destructor of f flushes and closes the file, so other processes can read the full text
    // as soon as the function returns.
    f.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the slots in the order declared here, and they build on each other: the session
// from signIn() is used by the tests after it, a broken overlay file passes from one test to the
// next, and the live generation goes from 1 to 3 and is then expected to stay there. Moving or
// inserting a test can break later ones.
class StudioBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesNeedASession();
    void wrongPasswordIsRefused();
    void signIn();
    void checkLinksEachFaultToItsLine();
    void publishAndRollBack();
    void chartsCountTheHits();
    void forgedFormsAreRefused();
    void accounts();
    void everyPageIsAccessibleAndPictured();
    void communityRegistrationInTheBrowser();
    void sessionRunsOut(); // last: ends the session

private:
    // The server reads its time from this file as seconds since 1970, so tests move days ahead
    // without waiting.
    void set_clock(qint64 seconds) { write_file(clock_file_, QByteArray::number(seconds) + "\n"); }
    QString url(const QString& rest) const { return QStringLiteral("http://127.0.0.1:%1/studio/%2").arg(server_.port_).arg(rest); }
    bool sign_in(const QString& name, const QString& password);
    // Reads the cookie through DevTools, because page script cannot see an HttpOnly one. Tests put
    // it in hand-made requests that should count as the browser's session; without such a cookie
    // the result is empty.
    QByteArray session_cookie()
    {
        for (const QJsonValue& c : browser_.call("Network.getCookies", {{"urls", QJsonArray{url("en/")}}})["cookies"].toArray())
            if (c["name"] == "pib_studio")
                return c["value"].toString().toLatin1();
        return {};
    }
    // The content root's live link points at the published generation, whose folder name is its
    // number: a target ending in /3 gives 3. A missing link gives 0, which no test expects.
    int live_generation() { return QFileInfo(root_ + "/live").symLinkTarget().section('/', -1).toInt(); }

    // Declared ahead of server_ and browser_ and so destroyed after them; the folder with the
    // browser's profile is removed only after the browser has been killed.
    QTemporaryDir dir_;
    QString root_, overlay_, clock_file_, shots_;
    Server server_;
    Browser browser_;
};

// Builds what all tests share, in a needed order: folders and clock, a first published generation,
// a staff account, then the server that uses them and last the browser. A failure here makes Qt
// Test skip all the test functions.
void StudioBrowserTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists("/usr/bin/chromium"), "Chromium is missing: run tools/install-deps.sh");
    QVERIFY2(QFile::exists(PIB_AXE_FILE), "axe-core is missing: run tools/install-deps.sh");
    root_ = dir_.filePath("root");
    overlay_ = dir_.filePath("overlay");
    clock_file_ = dir_.filePath("clock");
    shots_ = qEnvironmentVariable("PIB_SHOT_DIR", PIB_DEFAULT_SHOT_DIR) + "/studio";
    QDir().mkpath(shots_);
    QDir().mkpath(overlay_ + "/xml");
    set_clock(start_time);
    const QString data = PIB_DATA_DIR, content = PIB_SERVER_CONTENT_DIR;

    // The first generation, as tools/run.sh publishes it, by someone at the command line.
    QProcess tool;
    tool.start(PIB_CONTENT_TOOL, {"publish", data, content, root_, "--base-url", "http://127.0.0.1:8765/", "--by", "Ceri"});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QProcess staff;
    staff.start(PIB_SERVER_BIN, with_test_store({"--state-dir", dir_.filePath("state"), "--add-staff", "Gwen"}));
    staff.waitForStarted();
    // The password goes in on standard input and so stays out of the argument list; closing the
    // channel then tells the tool that no more is coming.
    staff.write(QByteArray(staff_password) + "\n");
    staff.closeWriteChannel();
    QVERIFY(staff.waitForFinished(guard_ms));
    QCOMPARE(staff.exitCode(), 0);

    // Port 0 lets the system pick a free one, read back from server_.port_. The order of the
    // sources fixes their numbers in studio addresses: the overlay is 0, data 1 and content 2.
    // sessionRunsOut() depends on the 30 minutes.
    QVERIFY(server_.start({"--port", "0", "--content", root_, "--state-dir", dir_.filePath("state"),
                           "--studio-source", overlay_, "--studio-source", data, "--studio-source", content,
                           "--content-tool", PIB_CONTENT_TOOL, "--clock-file", clock_file_,
                           "--studio-session-minutes", "30", "--login-attempts", "3"}));
    QVERIFY(browser_.start(dir_.filePath("profile")));
    browser_.size(1280, 900);
}

// Fills in and sends the sign-in form. True means only that the next page loaded, so a refused
// password also gives true and callers check where they ended up.
bool StudioBrowserTest::sign_in(const QString& name, const QString& password)
{
    if (!browser_.go(url("en/sign-in")))
        return false;
    // Each value becomes a script literal by way of JSON: the array ["Gwen"] loses its brackets
    // and leaves "Gwen" with its quotes, and any quote or backslash inside is escaped. Passing
    // both to one arg() call keeps a %2 inside the name from being replaced. requestSubmit()
    // validates the form and fires its submit event as a click would; submit() does neither.
    return browser_.act(QStringLiteral("document.querySelector('#name').value = %1;"
                                       "document.querySelector('#password').value = %2;"
                                       "document.querySelector('form.card').requestSubmit();")
                            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
}

void StudioBrowserTest::pagesNeedASession()
{
    // Every page but the sign-in page sends a browser there; a form without a session changes nothing.
    for (const char* rest : {"en/content", "cy/use", "en/accounts", "cy/content/preview?generation=1", "en/use.csv",
                             "en/content/picture?generation=1&path=img/vid_rain.jpg", "en/content/file?source=1&path=xml/game_cy.xml"}) {
        QVERIFY(browser_.go(url(rest)));
        QVERIFY2(browser_.url().contains("/sign-in"), rest);
        // The browser follows redirects and shows only where it ended. The plain request sees the
        // 303 itself and that its body holds nothing of the page.
        const Reply raw = http(server_.port_, "GET", "/studio/" + QByteArray(rest));
        QCOMPARE(raw.status, 303);
        QVERIFY(raw.body.isEmpty());
    }
    // The origin is the server's own, so the missing session and token are what is left to refuse.
    // The generation check at the end of the test shows that nothing was rolled back.
    const Reply post = post_form(server_.port_, "/studio/en/content/rollback", "confirm=yes", {"Origin: http://127.0.0.1"});
    QCOMPARE(post.status, 403);
    // Nothing of the studio comes from the content folders, nor the studio from the app's routes.
    QCOMPARE(http(server_.port_, "GET", "/studio/xml/versions.xml").status, 404);
    QVERIFY(!http(server_.port_, "GET", "/xml/versions.xml").body.contains("studio"));
    QCOMPARE(live_generation(), 1);
}

void StudioBrowserTest::wrongPasswordIsRefused()
{
    QVERIFY(sign_in("Gwen", "not-the-password"));
    QVERIFY(browser_.url().endsWith("/en/sign-in"));
    QVERIFY2(browser_.text().contains("Wrong name or password."), qPrintable(browser_.text()));
    QCOMPARE(browser_.eval("document.querySelector('#password').value").toString(), QString());
    // The typed password must not turn up in the server's output either.
    QVERIFY(!server_.lines().join('\n').contains("not-the-password"));
}

void StudioBrowserTest::signIn()
{
    // Written in lower case on purpose: the name is matched without regard to case, and the page
    // then shows it as it was registered.
    QVERIFY(sign_in("gwen", staff_password));
    QVERIFY2(browser_.url().endsWith("/studio/en/content"), qPrintable(browser_.url()));
    const QString text = browser_.text();
    QVERIFY2(text.contains("Signed in as Gwen"), qPrintable(text));
    QVERIFY(text.contains("Live now: generation 1"));
    QVERIFY(text.contains("Ceri")); // who published it
    // The session cookie: HttpOnly and strict, not Secure on a loopback address only.
    const QJsonArray cookies = browser_.call("Network.getCookies", {{"urls", QJsonArray{url("en/")}}})["cookies"].toArray();
    bool found = false;
    for (const QJsonValue& c : cookies) {
        if (c["name"] != "pib_studio")
            continue;
        found = true;
        QVERIFY(c["httpOnly"].toBool());
        QCOMPARE(c["sameSite"].toString(), QString("Strict"));
        QCOMPARE(c["value"].toString().size(), 64);
    }
    QVERIFY(found);
    // An empty string here means that page script can read no cookie at all, the session's
    // included.
    QCOMPARE(browser_.eval("document.cookie").toString(), QString());
}

void StudioBrowserTest::checkLinksEachFaultToItsLine()
{
    QByteArray broken = read_file(QString(PIB_DATA_DIR) + "/xml/game_cy.xml");
    // The closing tag no longer matches its opening tag, so the file stops being well-formed at
    // that line.
    broken.replace("</game_name>", "</gamename>");
    // The overlay comes before the data folder, so this copy stands in for the real file, which
    // stays untouched. It is left in place because publishAndRollBack() starts by expecting these
    // sources to be refused.
    write_file(overlay_ + "/xml/game_cy.xml", broken);
    QVERIFY(browser_.go(url("cy/content/check")));
    const QString text = browser_.text();
    QVERIFY2(text.contains("Gwallau: 1"), qPrintable(text));
    const QString link = browser_.eval("document.querySelector('ol.faults a').href").toString();
    QVERIFY2(link.contains("content/file?source=0&path=xml/game_cy.xml#L6"), qPrintable(link));
    QVERIFY(browser_.go(link));
    // The fragment #L6 makes that line the page's :target, so this checks that the link leads to
    // the faulty line itself and not just to the right file.
    QCOMPARE(browser_.eval("document.querySelector(':target').textContent.trim()").toString(),
             QString("<game_name>Pwll Cerdd</gamename>"));
    QVERIFY(browser_.screenshot(shots_ + "/content-file-cy.png"));
    // A path out of the sources is no file of theirs.
    for (const char* rest : {"en/content/file?source=0&path=../root/live/xml/versions.xml", "en/content/file?source=9&path=xml/game_cy.xml",
                             "en/content/file?source=1&path=/etc/passwd", "en/content/picture?generation=1&path=../../state/community/accounts.sqlite"}) {
        QVERIFY(browser_.go(url(rest)));
        QVERIFY2(!browser_.text().contains("root:") && !browser_.text().contains("SQLite"), rest);
        // Sent with the session cookie, so that the 404 is the answer to the path; without a
        // session the reply would be the redirect to the sign-in page.
        QCOMPARE(http(server_.port_, "GET", "/studio/" + QByteArray(rest), {"Cookie: pib_studio=" + session_cookie()}).status, 404);
    }
}

// Follows the live generation through each step: it stays 1 after a refused publish, becomes 2
// after a good one and 3 after the rollback. Both actions take two forms, the first of which only
// leads to a question, so the number is checked again between asking and confirming.
void StudioBrowserTest::publishAndRollBack()
{
    // The broken catalogue is refused: nothing is published.
    QVERIFY(browser_.go(url("en/content")));
    QVERIFY(browser_.act("document.querySelector('form[action$=\"content/publish\"]').requestSubmit()"));
    QVERIFY2(browser_.text().contains("Publish the sources now?"), qPrintable(browser_.text()));
    QVERIFY(browser_.screenshot(shots_ + "/content-publish-confirm-en.png"));
    QVERIFY(browser_.act("document.querySelector('form.confirm').requestSubmit()"));
    QVERIFY2(browser_.text().contains("could not finish"), qPrintable(browser_.text()));
    QCOMPARE(live_generation(), 1);

    QByteArray changed = read_file(QString(PIB_DATA_DIR) + "/xml/game_cy.xml");
    changed.replace("<game_name>Pwll Cerdd</game_name>", "<game_name>Pwll y Gân</game_name>");
    // Overwrites the broken copy with a well-formed one whose only difference is the game's name,
    // which makes the change easy to find in the served file and in the list of changes.
    write_file(overlay_ + "/xml/game_cy.xml", changed);
    QVERIFY(browser_.go(url("en/content/check")));
    QVERIFY(browser_.text().contains("No faults"));
    QVERIFY(browser_.go(url("en/content")));
    QVERIFY(browser_.act("document.querySelector('form[action$=\"content/publish\"]').requestSubmit()"));
    QCOMPARE(live_generation(), 1); // only asked
    QVERIFY(browser_.act("document.querySelector('form.confirm').requestSubmit()"));
    QVERIFY2(browser_.text().contains("generation 2 is live"), qPrintable(browser_.text()));
    QCOMPARE(live_generation(), 2);
    QVERIFY(http(server_.port_, "GET", "/xml/game_cy.xml").body.contains("Pwll y Gân"));

    QVERIFY(browser_.go(url("en/content")));
    QString text = browser_.text();
    QVERIFY2(text.contains("Live now: generation 2"), qPrintable(text));
    QVERIFY(text.contains("xml/game_cy.xml: version 0 → 1"));
    QVERIFY(browser_.eval("document.querySelector('article.live').innerText").toString().contains("Gwen"));

    QVERIFY(browser_.act("document.querySelector('form[action$=\"content/rollback\"]').requestSubmit()"));
    QVERIFY(browser_.text().contains("live before generation 2"));
    QCOMPARE(live_generation(), 2);
    QVERIFY(browser_.act("document.querySelector('form.confirm').requestSubmit()"));
    // A rollback does not make generation 1 live again under its own number: it publishes that
    // content anew as generation 3, and the history page says where it came from.
    QCOMPARE(live_generation(), 3);
    QVERIFY(http(server_.port_, "GET", "/xml/game_cy.xml").body.contains("Pwll Cerdd"));
    QVERIFY(browser_.go(url("cy/content")));
    QVERIFY(browser_.text().contains("mynd yn ôl at gynnwys cyhoeddiad 1"));
    // With the overlay copy gone, the sources are the shipped ones again for the tests that
    // follow.
    QFile::remove(overlay_ + "/xml/game_cy.xml");

    // The preview: both languages side by side, shipped and streamed songs, pictures from the generation.
    QVERIFY(browser_.go(url("en/content/preview?generation=3")));
    text = browser_.text();
    QVERIFY(text.contains("Both languages have the same structure."));
    QVERIFY(text.contains("Rainbow Colours") && text.contains("Lliwiau’r Enfys"));
    QVERIFY(text.contains("In the app") && text.contains("Streamed"));
    // Fetches each picture again to see its status and type. The length check matters because
    // every() is true for an empty list, so a page without pictures would otherwise pass.
    QCOMPARE(browser_.eval("Promise.all([...document.images].map(i => fetch(i.src).then(r => r.ok && r.headers.get('Content-Type').startsWith('image/'))))"
                           ".then(all => all.length > 10 && all.every(x => x))").toBool(), true);
}

void StudioBrowserTest::chartsCountTheHits()
{
    // Hits on two days of the server's clock: songs in both languages, a game, and a screen view not counted.
    struct Hit {
        qint64 at;
        QByteArray view, lang;
        int times;
    } hits[] = {{start_time + 3600, "song:Rainbow Colours", "en", 3}, {start_time + 3600, "song:Rainbow Colours", "cy", 2},
                {start_time + day + 60, "song:Glaw, Glaw", "cy", 4}, {start_time + day + 60, "game:wackaweed", "en", 1},
                {start_time + day + 60, "screen_intro", "en", 5}};
    for (const Hit& h : hits) {
        // The clock is set before the hits are sent, since they carry no time of their own and are
        // counted on the server's current day.
        set_clock(h.at);
        for (int i = 0; i < h.times; ++i)
            QCOMPARE(post_form(server_.port_, "/analytics/collect", url_encoded({{"v", h.view}, {"lang", h.lang}, {"tid", "PIB-LOCAL-1"}})).status, 204);
    }
    set_clock(start_time + 2 * day);
    QVERIFY(sign_in("Gwen", staff_password)); // the day's wait ended the session
    // The range begins a day before the first hit and ends a day after the last, so that days
    // without views must appear too, with a count of 0.
    QVERIFY(browser_.go(url("en/use?from=2025-12-31&to=2026-01-03")));
    const auto bars = [this](const char* chart) {
        return browser_.eval(QStringLiteral("[...document.querySelectorAll('#%1 g.day')].map(g => g.dataset.day + '=' + g.dataset.count).join(' ')").arg(chart)).toString();
    };
    // The languages are added up: 3 English and 2 Welsh views make 5 on the first day, and 4 Welsh
    // ones the second. The five screen_intro hits appear in neither chart.
    QCOMPARE(bars("chart-song"), QString("2025-12-31=0 2026-01-01=5 2026-01-02=4 2026-01-03=0"));
    QCOMPARE(bars("chart-game"), QString("2025-12-31=0 2026-01-01=0 2026-01-02=1 2026-01-03=0"));
    // Welsh songs were viewed on two of the four days; a day without any draws no Welsh bar.
    QCOMPARE(browser_.eval("document.querySelectorAll('#chart-song rect.cy').length").toInt(), 2);
    QVERIFY(browser_.text().contains("No views in these days.")); // stories, promos
    const QString csv = browser_.eval("fetch(document.querySelector('a[download]').href).then(r => r.text())").toString();
    // Here the languages stay apart, where the chart joins them. Items are quoted, as the comma in
    // "Glaw, Glaw" would otherwise split its row into an extra column.
    QCOMPARE(csv, QString("day,kind,item,language,views\r\n"
                          "2026-01-01,song,\"Rainbow Colours\",cy,2\r\n2026-01-01,song,\"Rainbow Colours\",en,3\r\n"
                          "2026-01-02,game,\"wackaweed\",en,1\r\n2026-01-02,song,\"Glaw, Glaw\",cy,4\r\n"));
    QCOMPARE(browser_.eval("document.querySelector('#mail-waiting').textContent").toString(), QString("0"));
}

void StudioBrowserTest::forgedFormsAreRefused()
{
    QVERIFY(browser_.go(url("en/content")));
    // From the studio's own page, but with a made-up form token, or none.
    for (const char* fields : {"confirm=yes&csrf=0000000000000000000000000000000000000000000000000000000000000000", "confirm=yes"}) {
        // Sent by script on the studio's own page, the request has the right origin and the
        // session cookie, so the token is the only thing wrong with it.
        const int status = browser_.eval(QStringLiteral("fetch('/studio/en/content/rollback', {method: 'POST', headers:"
                                                        " {'Content-Type': 'application/x-www-form-urlencoded'}, body: '%1'})"
                                                        ".then(r => r.status)").arg(fields)).toInt();
        QCOMPARE(status, 403);
    }
    // The right token and session, sent from another site.
    const QString token = browser_.eval("document.querySelector('input[name=csrf]').value").toString();
    const QByteArray session = session_cookie();
    const QByteArray body = "confirm=yes&csrf=" + token.toLatin1();
    // A browser does not let page script set Origin or Sec-Fetch-Site, so these requests are made
    // by hand. Token and cookie are genuine, which leaves the header under test as the only reason
    // for the 403.
    for (const QByteArray& origin : {QByteArray("Origin: http://evil.example"), QByteArray("Origin: null")})
        QCOMPARE(post_form(server_.port_, "/studio/en/content/rollback", body, {origin, "Cookie: pib_studio=" + session}).status, 403);
    QCOMPARE(post_form(server_.port_, "/studio/en/content/rollback", body,
                       {"Origin: http://127.0.0.1", "Sec-Fetch-Site: cross-site", "Cookie: pib_studio=" + session}).status, 403);
    QCOMPARE(live_generation(), 3);
    // A form on a page of another site (another origin of this same server) reaches no session.
    QVERIFY(browser_.go(QStringLiteral("http://localhost:%1/").arg(server_.port_)));
    QVERIFY(browser_.act(QStringLiteral("const f = document.createElement('form'); f.method = 'post';"
                                        "f.action = 'http://127.0.0.1:%1/studio/en/content/rollback';"
                                        "f.innerHTML = '<input name=confirm value=yes><input name=csrf value=%2>';"
                                        "document.body.append(f); f.submit();").arg(server_.port_).arg(token)));
    // Either message will do: what matters is that the form was not obeyed, which the generation
    // number then confirms.
    QVERIFY(browser_.text().contains("Your session has ended") || browser_.text().contains("refused"));
    QCOMPARE(live_generation(), 3);
}

void StudioBrowserTest::accounts()
{
    QVERIFY(browser_.go(url("en/accounts")));
    QVERIFY(browser_.act("document.querySelector('#new-name').value = 'Alys';"
                         "document.querySelector('#new-p').value = 'Mynydd-Du-9';"
                         "document.querySelector('#new-p2').value = 'Mynydd-Du-9';"
                         "document.querySelector('form[action$=\"accounts/add\"]').requestSubmit()"));
    QVERIFY2(browser_.text().contains("The user Alys was added."), qPrintable(browser_.text()));
    // Searches the whole markup and not just the visible text, so a password put back into a form
    // field would be found as well.
    QVERIFY(!browser_.eval("document.documentElement.outerHTML").toString().contains("Mynydd"));
    QCOMPARE(post_form(server_.port_, "/community/api/check_credentials.xml", "username=Alys&password=Mynydd-Du-9").body.contains("<correct>true"), true);
    // Staff are listed apart, and are no community users.
    QCOMPARE(browser_.eval("[...document.querySelectorAll('#h-staff ~ ul .account')].map(e => e.textContent).join()").toString(), QString("Gwen"));
    // The password is the correct one for the studio, so a false answer shows that the two sets of
    // accounts are kept apart.
    QCOMPARE(post_form(server_.port_, "/community/api/check_credentials.xml", QByteArray("username=Gwen&password=") + staff_password).body.contains("<correct>false"), true);
    // Only one community user exists at this point, so the first remove form on the page is the
    // right one.
    QVERIFY(browser_.act("document.querySelector('form[action$=\"accounts/remove\"]').requestSubmit()"));
    QVERIFY(browser_.text().contains("Remove the user Alys?"));
    QVERIFY(browser_.screenshot(shots_ + "/accounts-remove-confirm-en.png"));
    QVERIFY(browser_.act("document.querySelector('form.confirm').requestSubmit()"));
    QVERIFY(browser_.text().contains("The user Alys was removed."));
    QVERIFY(browser_.text().contains("No users yet."));
}

void StudioBrowserTest::everyPageIsAccessibleAndPictured()
{
    // A community user to list, and a fault to report.
    QVERIFY(browser_.go(url("en/accounts")));
    QVERIFY(browser_.act("document.querySelector('#new-name').value = 'Dai';"
                         "document.querySelector('#new-p').value = 'Castell-Coch-1';"
                         "document.querySelector('#new-p2').value = 'Castell-Coch-1';"
                         "document.querySelector('form[action$=\"accounts/add\"]').requestSubmit()"));
    QByteArray broken = read_file(QString(PIB_DATA_DIR) + "/xml/story_en.xml");
    // The file is still well-formed XML but has a word where a number belongs, which gives the
    // check page a fault to show when it is examined and pictured.
    broken.replace("<timestamp>0</timestamp>", "<timestamp>soon</timestamp>");
    write_file(overlay_ + "/xml/story_en.xml", broken);

    const QString axe = QString::fromUtf8(read_file(PIB_AXE_FILE));
    // The sign-in page stands last because opening it gives the browser a new cookie. The loop
    // signs in again after it, so the next language's pages have a session. The preview needs
    // generation 3 from publishAndRollBack().
    const struct {
        const char* name;
        const char* rest;
    } pages[] = {{"content", "content"}, {"content-check", "content/check"}, {"content-preview", "content/preview?generation=3"},
                 {"use", "use?from=2025-12-31&to=2026-01-03"}, {"accounts", "accounts"}, {"sign-in", "sign-in"}};
    for (const char* lang : {"en", "cy"}) {
        for (const auto& page : pages) {
            const bool sign_in_page = QByteArray(page.name) == "sign-in";
            // Two widths, two languages and six pages make 24 checks and pictures.
            for (const int width : {1280, 390}) {
                browser_.size(width, width > 600 ? 900 : 844);
                QVERIFY(browser_.go(url(QString(lang) + "/" + page.rest)));
                QCOMPARE(browser_.eval("document.documentElement.lang").toString(), QString(lang));
                QCOMPARE(browser_.eval("document.querySelector('a.lang').textContent").toString(),
                         QString(QByteArray(lang) == "en" ? "Cymraeg" : "English"));
                // Nothing wider than the window on a phone.
                if (width < 600)
                    QVERIFY2(browser_.eval("document.documentElement.scrollWidth <= innerWidth").toBool(), page.name);
                // Each navigation throws away the page's scripts, so the checker has to be loaded
                // again for every page and width.
                browser_.eval(axe);
                // Each broken rule becomes one line with its id and the selectors of up to three
                // elements, so an empty string means no violations and the failure message says
                // where to look.
                const QString violations = browser_.eval(
                    "axe.run(document, {runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']})"
                    ".then(r => r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).slice(0, 3).join(', ')).join('\\n'))").toString();
                QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("%1 %2 %3px: %4").arg(page.name, lang).arg(width).arg(violations)));
                // The content page in Welsh, for example, is saved as content-cy.png and
                // content-phone-cy.png.
                const QString suffix = width < 600 ? QStringLiteral("-phone") : QString();
                QVERIFY(browser_.screenshot(QStringLiteral("%1/%2%3-%4.png").arg(shots_, page.name, suffix, lang)));
            }
            if (sign_in_page)
                QVERIFY(sign_in("Gwen", staff_password)); // the sign-in page's own cookie is new; still signed in
        }
    }
    // Takes the planted fault out of the sources and puts back the window size from initTestCase()
    // for the tests after this one.
    QFile::remove(overlay_ + "/xml/story_en.xml");
    browser_.size(1280, 900);
}

// The community site's registration form, filled in and sent by the browser itself: its own page's
// form is accepted (the page's referrer policy lets the browser name its origin), the account is
// there for the app's sign-in and in the studio's list; the same form on another site's page is
// refused and makes nothing.
void StudioBrowserTest::communityRegistrationInTheBrowser()
{
    const QString form = QStringLiteral("http://127.0.0.1:%1/community/en/cyfrif/logio-mewn").arg(server_.port_);
    // Returns script that fills the three fields without sending them, so it serves both the
    // site's own form and the copy built on the other page. The name goes between single quotes as
    // it is and must not contain one.
    auto fill = [](const QString& name) {
        return QStringLiteral("document.querySelector('#username').value = '%1';"
                              "document.querySelector('#password').value = 'Cwm-Rhondda-5';"
                              "document.querySelector('#password2').value = 'Cwm-Rhondda-5';")
            .arg(name);
    };
    QVERIFY(browser_.go(form));
    QVERIFY(browser_.act(fill("Heledd") + "document.querySelector('form').requestSubmit();"));
    QVERIFY2(browser_.text().contains("Hooray! Your account is ready."), qPrintable(browser_.text()));
    QCOMPARE(browser_.eval("document.querySelector('p.welcome strong').textContent").toString(), QString("Heledd"));
    // Asked in lower case, the reply has the name as it was registered, so the account is found
    // without regard to case.
    const Reply checked = post_form(server_.port_, "/community/api/check_credentials.xml",
                                    "username=heledd&password=Cwm-Rhondda-5");
    QVERIFY2(checked.body.contains("Heledd"), checked.body.constData());

    // The same form, sent from a page of another origin (another name of this same server).
    QVERIFY(browser_.go(QStringLiteral("http://localhost:%1/").arg(server_.port_)));
    // The copy uses the same ids and field names as the real form, so fill() works on it and the
    // page it comes from is what differs.
    QVERIFY(browser_.act(QStringLiteral("const f = document.createElement('form'); f.method = 'post'; f.action = '%1';"
                                        "f.innerHTML = '<input id=username name=username><input id=password name=password>"
                                        "<input id=password2 name=password2>'; document.body.append(f);")
                             .arg(form) +
                         fill("Iolo") + "f.submit();"));
    QVERIFY2(browser_.text().contains("Please use this page to make your account."), qPrintable(browser_.text()));
    // The refusal text alone would not show that no account was made, so the app's own sign-in is
    // asked as well.
    QVERIFY(!post_form(server_.port_, "/community/api/check_credentials.xml", "username=iolo&password=Cwm-Rhondda-5")
                 .body.contains("Iolo"));

    QVERIFY(browser_.go(url("en/accounts")));
    if (browser_.url().endsWith("/sign-in")) { // run by itself
        QVERIFY(sign_in("Gwen", staff_password));
        QVERIFY(browser_.go(url("en/accounts")));
    }
    const QString users = browser_.eval("[...document.querySelectorAll('.account')].map(e => e.textContent).join()").toString();
    QVERIFY2(users.contains("Heledd") && !users.contains("Iolo"), qPrintable(users));
}

// Shows that the limit counts from the last use and that each use renews it. The clock stood at
// two days when the session was last used; a visit 29 minutes later is within the 30 and starts
// the count again.
void StudioBrowserTest::sessionRunsOut()
{
    QVERIFY(browser_.go(url("en/content")));
    QVERIFY(browser_.url().endsWith("/en/content"));
    set_clock(start_time + 2 * day + 29 * 60); // used just now: still live
    QVERIFY(browser_.go(url("en/content")));
    QVERIFY(browser_.url().endsWith("/en/content"));
    // This is 60 minutes past the two days but 31 past the visit above, just over the limit.
    set_clock(start_time + 2 * day + 29 * 60 + 31 * 60); // 31 minutes idle
    QVERIFY(browser_.go(url("cy/use")));
    // The redirect keeps the language of the page asked for, and ended=1 is what tells the visitor
    // that a session ran out.
    QVERIFY2(browser_.url().contains("/cy/sign-in?ended=1"), qPrintable(browser_.url()));
    QVERIFY(browser_.text().contains("Mae’ch sesiwn wedi dod i ben."));
    QVERIFY(browser_.screenshot(shots_ + "/sign-in-ended-cy.png"));
    // The lapsed session stays ended: a page that worked a moment ago now leads to the sign-in
    // page too.
    QVERIFY(browser_.go(url("en/content")));
    QVERIFY(browser_.url().contains("/sign-in"));
}

// The guiless form creates a QCoreApplication, so the test itself needs no display; the headless
// browser does the drawing. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(StudioBrowserTest)
#include "test_studio_browser.moc"
