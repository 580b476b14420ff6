/*
 * Runs the sign-in dialog with a real HTTP client against peers on this machine. A tap on OK first
 * makes a one-shot monitor, which probes the site with HEAD, and then posts the name and password;
 * the reply either sets the global user name and emits close, or leaves a message in the dialog.
 * The fixture wires the services, counts the probes, and fills the fields as typing would. Since
 * answers arrive through the event loop, tests start a check and then wait on answered(). Later
 * tests load the QML view and send it real mouse and key events.
 */
#include "controls/login/credential_check.h"
#include "controls/login/login_message_box.h"
#include "controls/text/text_stage.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "platform/browser.h"
#include "platform/http.h"
#include "platform/manual_clock.h"
#include "support/fault_peer.h"
#include "support/open_gate.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"
#include "support/test_server.h"

#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

// The sign-in dialog against HTTP peers on loopback (a canned one of the test's own, and the
// real content server's community site): the answers, the one request per tap, the https
// rule, the registration page, and in the real view its key and focus rules.
class TestLoginMessageBox : public QObject {
    Q_OBJECT

    static QDomDocument shipped(const QString& language)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
    // Reads and parses the shipped catalogue on each call, so expected messages follow the data
    // files and need no change here when a wording changes.
    static QString text(const QString& key, const QString& language = "en") { return Catalogue::text(shipped(language), key); }

    static inline const QString CHECK_PATH = "/community/api/check_credentials.xml";
    // The name goes into the XML unescaped, so pass only names without quotes, ampersands or angle
    // brackets.
    static QByteArray answer(bool correct, const QByteArray& user)
    {
        return "<?xml version=\"1.0\"?><credentials for_user=\"" + user + "\"><correct>" +
               (correct ? "true" : "false") + "</correct></credentials>";
    }

    // The dialog with its services; one-shot checks probe for real over HTTP.
    struct Login {
        QTemporaryDir storage;
        ScriptedMonitors app_monitors;
        GlobalObject global{app_monitors.factory()};
        Http http{5000};
        ManualClock clock;
        RecordingBrowser browser;
        int checks = 0;
        OpenGate open_gate;
        // Declared last so that it is destroyed first: the dialog is handed the client, the
        // browser, the global object and the gate above it, and its monitor factory captures this
        // fixture.
        std::unique_ptr<LoginMessageBox> box;

        explicit Login(const QUrl& community, const QString& language = "en")
        {
            // The global object gets its storage before the dialog is built on it. The temporary
            // directory gives each fixture its own state, so a user name set by one test cannot
            // reach the next.
            global.init({storage.path(), "Android", QUrl(), QUrl()});
            box = std::make_unique<LoginMessageBox>(LoginMessageBox::Services{
                global, http, &browser,
                [this] {
                    // Counts how often the dialog asks for a site check. Tests use it to prove
                    // that a tap was ignored, because a check that never started leaves no request
                    // on the peer to look for.
                    ++checks;
                    return std::make_unique<HttpUrlMonitor>(http, clock);
                },
                community, &open_gate.gate});
            box->setup_text(shipped(language), language);
            // Creates the two text fields, which stay hidden until show_message(). They hold their
            // placeholders from here on, so the texts are set up first.
            box->init();
        }
        // What a child's typing leaves in the fields.
        void fill(const QString& user, const QString& password)
        {
            for (auto [field, value] : {std::pair{box->username_field(), user}, std::pair{box->password_field(), password}}) {
                // The colour is what marks a text as typed: a field still in placeholder grey
                // counts as empty, whatever it holds. Setting the text alone would make ok() send
                // nothing.
                field->set_color(LoginMessageBox::TEXT_DARK);
                field->set_text(value);
            }
        }
        // Runs the event loop until the check ends, for ten seconds at most. It returns true at
        // once when no check is under way, so it shows that an answer came only if ok() really
        // started one.
        bool answered() { return QTest::qWaitFor([this] { return !box->checking(); }, 10000); }
    };

    // The site's answer after a while, so that taps and cancels land while it is under way.
    static FaultPeer::Reply slowly(const QByteArray& body)
    {
        FaultPeer::Reply reply{FaultPeer::response("200 OK", body)};
        reply.delay_ms = 300;
        return reply;
    }

    // The cast keeps both sides of QCOMPARE of type int, since the list's own count is a wider
    // type in Qt 6 and the macro wants matching types.
    static int count(const QStringList& lines, const QString& line) { return int(lines.count(line)); }

private slots:
    // The layout checks measure lines and widths, so the application font is fixed before any view
    // is loaded.
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void ok_reads_the_sites_answer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("signed_in"); // empty: not signed in
        QTest::addColumn<QString>("message");   // the text key shown, or empty
        QTest::newRow("right password") << FaultPeer::response("200 OK", answer(true, "Gwen")) << "Gwen" << "";
        // Shows how loosely the reply is read: the root's name does not matter, white space around
        // true is ignored, and the name comes from the for_user attribute as UTF-8.
        QTest::newRow("any root, spaced, Welsh name")
            << FaultPeer::response("200 OK", QString::fromUtf8("<site for_user=\"Gwenllïan\">\n  <correct> true </correct>\n</site>").toUtf8())
            << QString::fromUtf8("Gwenllïan") << "";
        QTest::newRow("wrong password") << FaultPeer::response("200 OK", answer(false, "")) << "" << "loginerror_not_found";
        // Well-formed XML without a verdict counts as a refusal, not as an error; only a reply
        // that cannot be parsed, as in the next row, gives the general message.
        QTest::newRow("no correct element") << FaultPeer::response("200 OK", "<credentials for_user=\"Gwen\"/>") << ""
                                            << "loginerror_not_found";
        QTest::newRow("not XML") << FaultPeer::response("200 OK", "<html><body>Oops", "text/html") << ""
                                 << "loginerror_occurred";
        // The body says yes, but the status decides first. Without that order a failing server
        // could sign somebody in.
        QTest::newRow("server error, whatever the body") << FaultPeer::response("500 Internal Server Error", answer(true, "Gwen"))
                                                         << "" << "loginerror_occurred";
        QTest::newRow("too many attempts, no wait given") << FaultPeer::response("429 Too Many Requests", answer(false, ""))
                                                          << "" << "loginerror_wait_minute";
        // A yes without a name is an error, since there would be nothing to put into the global
        // user name.
        QTest::newRow("correct but nobody") << FaultPeer::response("200 OK", answer(true, "")) << "" << "loginerror_occurred";
        // The password is not sent on to where a redirect points.
        QTest::newRow("redirect") << QByteArray("HTTP/1.1 307 Temporary Redirect\r\nLocation: /elsewhere\r\n"
                                                "Content-Length: 0\r\nConnection: close\r\n\r\n")
                                  << "" << "loginerror_occurred";
    }
    void ok_reads_the_sites_answer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, signed_in);
        QFETCH(QString, message);
        FaultPeer peer;
        peer.on(CHECK_PATH, {reply});
        // Would sign in as another user if the redirect were followed. A 307 keeps the method and
        // body, so following it would repeat the POST with the password; both the user name and
        // the list of requests below would then give it away.
        peer.on("/elsewhere", {FaultPeer::response("200 OK", answer(true, "Elsewhere"))});
        Login login(peer.url("/community/"));
        // A name already in place shows that a failed check leaves the global user alone instead
        // of clearing it.
        login.global.username = "before";
        QSignalSpy closed(login.box.get(), &LoginMessageBox::close);
        login.box->show_message();
        login.fill("Gwen", "pa55-word");
        login.box->ok();
        QVERIFY(login.answered());

        // close is emitted only for a successful sign-in. A failure has to keep the dialog open
        // with its message, so it must not reach the owner as a close.
        QCOMPARE(closed.count(), signed_in.isEmpty() ? 0 : 1);
        QCOMPARE(login.global.username, signed_in.isEmpty() ? QString("before") : signed_in);
        QCOMPARE(login.box->message_txt(), message.isEmpty() ? QString() : text(message));
        // The site is checked first, then asked once.
        QCOMPARE(peer.requests, (QStringList{"HEAD /community/", "POST " + CHECK_PATH}));
        // A correct check leaves hiding to the owner.
        QVERIFY(login.box->shown());
    }

    // A name held back after too many tries: one sentence with the wait in whole minutes,
    // rounded up, in the child's language.
    void held_back_tells_how_long_to_wait_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // The wait travels in the body, as a retry_after attribute in seconds on the root element,
        // next to the 429 status.
        const auto held = [](const QByteArray& retry_after) {
            return FaultPeer::response("429 Too Many Requests",
                                       "<credentials for_user=\"\" retry_after=\"" + retry_after +
                                           "\"><correct>false</correct><error>too_many_attempts</error></credentials>");
        };
        QTest::newRow("three minutes") << "en" << held("180") << "Too many tries – please wait 3\u00a0minutes.";
        // 61 seconds is just over one minute and becomes 2: rounding down would send the child
        // back while the name is still held.
        QTest::newRow("rounded up") << "en" << held("61") << "Too many tries – please wait 2\u00a0minutes.";
        // Nine seconds round up to one minute, and one minute has a sentence of its own without a
        // number.
        QTest::newRow("seconds only") << "en" << held("9") << "Too many tries – please wait a minute.";
        QTest::newRow("Welsh, minutes") << "cy" << held("180") << "Gormod o gynigion – arhosa 3\u00a0munud, os gweli di’n dda.";
        QTest::newRow("Welsh, a minute") << "cy" << held("45") << "Gormod o gynigion – arhosa funud, os gweli di’n dda.";
        // The number is too large for 32 bits, so it must be read in a wider type or caught as an
        // overflow; the result is held to 24 × 60 = 1440 minutes.
        QTest::newRow("a day at most") << "en" << held("99999999999") << "Too many tries – please wait 1440\u00a0minutes.";
        // A wait that is no number falls back to the one-minute sentence, not to an error, because
        // the 429 status alone already says that the name is held back.
        QTest::newRow("no number") << "en" << held("soon") << "Too many tries – please wait a minute.";
        QTest::newRow("not from the site") << "en" << FaultPeer::response("429 Too Many Requests", "<html>slow down", "text/html")
                                           << "Too many tries – please wait a minute.";
        // A wait counts only with its status: a verdict stays a verdict.
        QTest::newRow("200 with a wait") << "en"
                                         << FaultPeer::response("200 OK", "<credentials for_user=\"\" retry_after=\"60\">"
                                                                          "<correct>false</correct></credentials>")
                                         << "Username and password not found";
    }
    void held_back_tells_how_long_to_wait()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        FaultPeer peer;
        peer.on(CHECK_PATH, {reply});
        Login login(peer.url("/community/"), language);
        QSignalSpy closed(login.box.get(), &LoginMessageBox::close);
        login.box->show_message();
        login.fill("Gwen", "pa55-word");
        login.box->ok();
        QVERIFY(login.answered());
        QCOMPARE(login.box->message_txt(), message);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(login.global.username, QString());
    }

    // Against the real site, in the real view: after the name's one allowed failure even its
    // right password waits, and the child reads how long, in a line that fits the dialog.
    void held_back_by_the_real_site_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cy") << "cy";
        QTest::newRow("en") << "en";
    }
    void held_back_by_the_real_site()
    {
        QFETCH(QString, language);
        QTemporaryDir state, content;
        QProcess add;
        // The account is made before the server starts, in the state directory both share. The
        // password goes in through standard input, not as an argument; the closed channel ends the
        // input, and the exit code tells whether the account was made.
        add.start(PIB_SERVER_BIN, {"--state-dir", state.path(), "--add-user", "Gwen"});
        QVERIFY(add.waitForStarted());
        add.write("haul-ar-y-bryn\n");
        add.closeWriteChannel();
        QVERIFY(add.waitForFinished(30000));
        QCOMPARE(add.exitCode(), 0);
        // One allowed attempt means that the first wrong guess uses up the name's whole allowance.
        TestServer server(content.path(), {"--state-dir", state.path(), "--login-attempts", "1"});
        QVERIFY(server.start());

        Login login(server.url("community/"), language);
        TextStage stage;
        QVERIFY(stage.load("controls/login", "LoginMessageBoxView", "box", login.box.get()));
        login.box->show_message();
        login.fill("Gwen", "wrong-guess");
        login.box->ok();
        QVERIFY(login.answered());
        // The failure that uses up the allowance still reads as an ordinary refusal; only the next
        // try is told to wait.
        QCOMPARE(login.box->message_txt(), text("loginerror_not_found", language));
        // The right password this time, so a sign-in here would mean that the hold is not applied.
        // The wait is rounded up, so a few seconds lost since the first try do not matter: 897 of
        // 900 seconds still read as 15 minutes.
        login.fill("Gwen", "haul-ar-y-bryn");
        login.box->ok();
        QVERIFY(login.answered());
        // One try back every 15 minutes.
        QCOMPARE(login.box->message_txt(), text("loginerror_wait_minutes", language).replace("%1", "15"));
        QCOMPARE(login.global.username, QString());

        QQuickItem* line = stage.find("message_txt");
        QVERIFY(line);
        // The view takes the message over from the dialog, possibly after another turn of the
        // event loop, so this waits before the measurements below are taken.
        QTRY_COMPARE(line->property("text").toString(), login.box->message_txt());
        QVERIFY(line->property("lineCount").toInt() <= 2);
        // Half a pixel is allowed for rounding in the text layout. A content width beyond the
        // item's width would mean a word too long to wrap.
        QVERIFY(line->property("contentWidth").toReal() <= line->width() + 0.5);
        const QRectF panel = stage.scene_rect(stage.find("panel"));
        QVERIFY(panel.contains(stage.scene_rect(line)));
        QVERIFY(QRectF(0, 0, 640, 960).contains(panel));
        QVERIFY(save_shot(&stage.window, "login-wait-" + language));
    }

    void site_down_says_no_connection()
    {
        // Listening and closing again yields a port that was free a moment ago, so a connection to
        // it is refused. The number has to be read before close(), after which the server no
        // longer reports it.
        QTcpServer closed_port;
        QVERIFY(closed_port.listen(QHostAddress::LocalHost));
        const quint16 port = closed_port.serverPort();
        closed_port.close();
        Login login(QUrl(QString("http://127.0.0.1:%1/community/").arg(port)));
        QSignalSpy closed(login.box.get(), &LoginMessageBox::close);
        login.box->show_message();
        login.fill("Gwen", "pa55-word");
        login.box->ok();
        QVERIFY(login.answered());
        QCOMPARE(login.box->message_txt(), text("loginerror_no_connection"));
        QCOMPARE(closed.count(), 0);

        // Showing the dialog again clears the old message. Without that the wait below would pass
        // at once on the text left over from the OK tap.
        login.box->show_message();
        QCOMPARE(login.box->message_txt(), QString());
        login.box->register_clicked();
        QTRY_COMPARE(login.box->message_txt(), text("loginerror_no_connection"));
        // One probe for OK and one for the registration button. Both stop at the failed probe, so
        // the browser is never asked to open a page.
        QCOMPARE(login.checks, 2);
        QVERIFY(login.browser.urls.isEmpty());
    }

    // Only typed texts are sent: a field still showing its placeholder (grey) holds nothing,
    // whatever the placeholder says (the Welsh password's is a space).
    void untouched_or_empty_fields_send_nothing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("user");     // "-": left untouched
        QTest::addColumn<QString>("password"); // "-": left untouched
        QTest::newRow("cy, password untouched") << "cy" << "Gwen" << "-";
        QTest::newRow("en, password untouched") << "en" << "Gwen" << "-";
        QTest::newRow("cy, user name untouched") << "cy" << "-" << "pa55-word";
        QTest::newRow("en, both untouched") << "en" << "-" << "-";
        QTest::newRow("user name emptied") << "en" << "" << "pa55-word";
        QTest::newRow("password emptied") << "cy" << "Gwen" << "";
    }
    void untouched_or_empty_fields_send_nothing()
    {
        QFETCH(QString, language);
        QFETCH(QString, user);
        QFETCH(QString, password);
        FaultPeer peer;
        Login login(peer.url("/community/"), language);
        login.box->show_message();
        for (auto [field, value] : {std::pair{login.box->username_field(), user}, std::pair{login.box->password_field(), password}}) {
            // Skipping the field leaves both its text and its grey colour. An empty string is a
            // different case: the field is dark, as after typing and deleting.
            if (value == "-")
                continue;
            field->set_color(LoginMessageBox::TEXT_DARK);
            field->set_text(value);
        }
        // Both ways in are tried, the direct call and the button, and neither may start even the
        // site probe. No message appears either.
        login.box->ok();
        login.box->ok_btn()->click();
        QCOMPARE(login.checks, 0);
        QVERIFY(!login.box->checking());
        QCOMPARE(login.box->message_txt(), QString());
        QVERIFY(peer.requests.isEmpty());
    }

    void one_tap_sends_one_request()
    {
        FaultPeer peer;
        // The delayed reply keeps the POST open long enough for the later taps to land while it is
        // still unanswered.
        peer.on(CHECK_PATH, slowly(answer(false, "")));
        Login login(peer.url("/community/"));
        login.box->show_message();
        login.fill("Gwen", "pa55-word");
        login.box->ok_btn()->click();
        login.box->ok_btn()->click(); // while the site is checked
        // Waits until the POST has reached the peer, so that the next two taps meet the second
        // stage of the check and not the probe again.
        QTRY_VERIFY(peer.requests.contains("POST " + CHECK_PATH));
        login.box->ok_btn()->click(); // while the request is under way
        login.box->ok();
        QVERIFY(login.answered());
        QCOMPARE(count(peer.requests, "POST " + CHECK_PATH), 1);
        // Four taps, one probe and one POST: the dialog has to count as checking from the first
        // tap until the answer is in, with no gap between the two stages.
        QCOMPARE(login.checks, 1);
        QCOMPARE(login.box->message_txt(), text("loginerror_not_found"));

        // The answer in, the next tap asks again.
        login.box->ok_btn()->click();
        // The new check starts and the old message goes within the click itself, before the event
        // loop runs.
        QVERIFY(login.box->checking());
        QCOMPARE(login.box->message_txt(), QString());
        QVERIFY(login.answered());
        QCOMPARE(count(peer.requests, "POST " + CHECK_PATH), 2);
    }

    void cancel_abandons_a_check_under_way()
    {
        FaultPeer peer;
        peer.on(CHECK_PATH, slowly(answer(true, "Gwen")));
        Login login(peer.url("/community/"));
        QSignalSpy closed(login.box.get(), &LoginMessageBox::close);
        QSignalSpy cancelled(login.box.get(), &LoginMessageBox::cancel_event);
        login.box->show_message();
        login.fill("Gwen", "pa55-word");
        login.box->ok();
        // Cancelling only after the POST has arrived covers the harder case: the site has the
        // credentials and is going to say yes.
        QTRY_VERIFY(peer.requests.contains("POST " + CHECK_PATH));
        login.box->cancel_btn()->click();
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!login.box->shown());
        QVERIFY(!login.box->checking());
        QVERIFY(!login.box->username_field()->visible());

        // A request sent after it, with the same delay, answers after the abandoned one would.
        bool sentinel = false;
        Handle after = login.http.post_form(peer.url(CHECK_PATH), {}, [&](const HttpResult&) { sentinel = true; });
        QTRY_VERIFY_WITH_TIMEOUT(sentinel, 10000);
        // The abandoned answer was a correct one, so a late callback would show here as a close
        // signal or a user name.
        QCOMPARE(closed.count(), 0);
        QCOMPARE(login.global.username, QString());
    }

    void the_password_goes_only_to_a_safe_address_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://community.example/" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:8765/community/" << true;
        QTest::newRow("loopback range") << "http://127.8.9.10/" << true;
        // Host names are compared without regard to case, and the port plays no part.
        QTest::newRow("localhost") << "http://LocalHost:9/community/" << true;
        QTest::newRow("loopback v6") << "http://[::1]:8765/community/" << true;
        QTest::newRow("plain http") << "http://community.example/" << false;
        // An address on the local network is still another machine, so plain http to it is
        // refused.
        QTest::newRow("private range") << "http://192.168.1.2/" << false;
        // A host that merely begins with the loopback address is an ordinary name that can point
        // anywhere, so a test on the start of the text would wrongly accept it. The next row does
        // the same for localhost.
        QTest::newRow("loopback-looking name") << "http://127.0.0.1.example/" << false;
        QTest::newRow("localhost-looking name") << "http://localhost.example/" << false;
        // Loopback alone is not enough; the scheme has to be http or https.
        QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
        QTest::newRow("no host") << "https:///community/" << false;
    }
    void the_password_goes_only_to_a_safe_address()
    {
        QFETCH(QString, site);
        QFETCH(bool, safe);
        QCOMPARE(CredentialCheck::keeps_secrets(QUrl(site)), safe);
        if (safe)
            return;
        TraceCapture traces;
        Login login{QUrl(site)};
        login.box->show_message();
        login.fill("Gwen", "pa55-word");
        login.box->ok();
        // Read without waiting: the refusal comes inside ok(), before any request. The next check
        // adds that not even the probe went out.
        QCOMPARE(login.box->message_txt(), text("loginerror_occurred"));
        QCOMPARE(login.checks, 0);
        QVERIFY(!login.box->checking());
        QVERIFY(traces.contains(
            "[LoginMessageBox] not sent: the community address is neither https nor this machine"));
        // Nor by the request itself.
        bool refused = false;
        // Calls the sender directly, past the dialog's own rule. The callback has to run before
        // send() returns, since refused is read straight afterwards without an event loop.
        Handle h = CredentialCheck::send(login.http, QUrl(site), "Gwen", "pa55-word", [&](const CredentialReply& r) {
            refused = r.outcome == CredentialReply::FAILED;
        });
        QVERIFY(refused);
    }

    void register_opens_the_page_after_a_check()
    {
        FaultPeer peer;
        // Whether or not the address ends in "/".
        for (const QString& base : {QString("/community/"), QString("/community")}) {
            // A fresh dialog for each address, so the counts of probes and opened pages start from
            // zero both times.
            Login login(peer.url(base));
            login.box->show_message();
            login.box->register_btn()->click();
            login.box->register_btn()->click();
            QTRY_COMPARE(login.browser.urls.size(), 1);
            // Plain URL resolution would drop the last segment of /community when the slash is
            // missing and lose the site's folder, so the slash has to be supplied before the
            // page's path is joined on. Two taps still open one page.
            QCOMPARE(login.browser.urls.first(), peer.url("/community/en/cyfrif/logio-mewn"));
            QCOMPARE(login.checks, 1);
            QCOMPARE(login.box->message_txt(), QString());
        }
    }

    void texts_placeholders_and_lifecycle()
    {
        FaultPeer peer;
        Login login(peer.url("/community/"), "cy");
        LoginMessageBox& box = *login.box;
        QCOMPARE(box.msg_title(), text("login_title", "cy"));
        QCOMPARE(box.username_lbl(), text("username_lbl", "cy"));
        QCOMPARE(box.password_lbl(), text("password_lbl", "cy"));
        QCOMPARE(box.ok_btn()->btn_txt(), text("ok_txt", "cy"));
        QCOMPARE(box.cancel_btn()->btn_txt(), text("cancel_txt", "cy"));
        QCOMPARE(box.register_btn()->btn_txt(), text("register_btn", "cy"));
        NativeText* user = box.username_field();
        NativeText* password = box.password_field();
        // The fields exist and hold their placeholders before the dialog is first shown, but stay
        // hidden.
        QVERIFY(!user->visible() && !password->visible());
        // The labels match what Return does: from the user name it moves on while the password is
        // missing, and from the password it sends. See keys_and_focus_follow_the_rules.
        QCOMPARE(user->returnKeyLabel(), "next");
        QCOMPARE(password->returnKeyLabel(), "go");
        QVERIFY(!user->displayAsPassword() && password->displayAsPassword());
        QVERIFY(user->autoCorrect() && password->autoCorrect());
        QCOMPARE(user->fontSize(), 25);
        QCOMPARE(user->width(), 378);
        QCOMPARE(password->borderThickness(), 0);
        QCOMPARE(user->text(), text("username_default", "cy"));
        QCOMPARE(user->color(), LoginMessageBox::PLACEHOLDER_GREY);

        // Shown after an error: restored.
        box.show_message();
        login.fill("Gwen", "x");
        box.ok();
        QVERIFY(login.answered());
        // The peer has no answer set for the check, so which message appears does not matter here,
        // only that there is one to clear.
        QVERIFY(!box.message_txt().isEmpty());
        // Showing a dialog that is already open resets it fully: the message goes, and both fields
        // are back to their grey placeholders, so a typed password does not stay behind.
        box.show_message();
        QVERIFY(box.message_txt().isEmpty());
        QCOMPARE(user->text(), text("username_default", "cy"));
        QCOMPARE(password->color(), LoginMessageBox::PLACEHOLDER_GREY);
        QVERIFY(user->visible() && box.ok_btn()->enabled());

        box.hide_message();
        // Hiding also disables the buttons, so the click below reaches a hidden dialog and does
        // nothing; the count stays at the one check made earlier.
        QVERIFY(!box.shown() && !user->visible() && !box.ok_btn()->enabled());
        box.ok_btn()->click();
        QCOMPARE(login.checks, 1);

        QSignalSpy fields(&box, &LoginMessageBox::fields_changed);
        box.clean_up();
        QVERIFY(!box.username_field() && !box.password_field());
        // A single signal covers both fields, so a view bound to them lets go of the two together.
        QCOMPARE(fields.count(), 1);
        box.init();
        QVERIFY(box.username_field() && box.username_field() != user);
    }

    // The real view: taps, typing and the return key.
    void keys_and_focus_follow_the_rules()
    {
        FaultPeer peer;
        peer.on(CHECK_PATH, {FaultPeer::response("200 OK", answer(false, ""))});
        Login login(peer.url("/community/"));
        LoginMessageBox& box = *login.box;
        TextStage stage;
        QVERIFY(stage.load("controls/login", "LoginMessageBoxView", "box", &box));
        // Starts before anything is typed, because the end of this test counts the trace lines of
        // every key pressed in the user name field.
        TraceCapture traces;
        box.show_message();
        NativeText* user = box.username_field();
        NativeText* password = box.password_field();
        QVERIFY(user->on_stage() && password->on_stage());
        // Both fields use the same item name in the view, so they are told apart by position: 0 is
        // the user name, 1 the password.
        QQuickItem* user_input = stage.find("input", 0);
        QQuickItem* password_input = stage.find("input", 1);
        QVERIFY(user_input->isVisible());
        QVERIFY(save_shot(&stage.window, "login-empty-en"));

        // A tap anywhere on the input area focuses the field: the placeholder goes.
        const QQuickItem* area = stage.find("input_area", 0);
        // Aims six pixels inside the top right corner, away from where a short text stands, to
        // show that the whole area takes the tap and not just the text.
        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, stage.scene_rect(area).topRight().toPoint() + QPoint(-6, 6));
        QTRY_VERIFY(user_input->hasActiveFocus());
        QCOMPARE(user->text(), QString());
        QCOMPARE(user->color(), LoginMessageBox::TEXT_DARK);
        stage.type("Gwen");

        // Return with the password still a placeholder: on to the password field, nothing sent.
        stage.key(Qt::Key_Return);
        QTRY_VERIFY(password_input->hasActiveFocus());
        QCOMPARE(password->color(), LoginMessageBox::TEXT_DARK);
        QCOMPARE(login.checks, 0);
        const QString secret = "Cyfrinair 9";
        stage.type(secret);
        QCOMPARE(password->text(), secret);

        // Focusing a typed field keeps its text.
        stage.tap(user_input);
        QTRY_VERIFY(user_input->hasActiveFocus());
        QCOMPARE(user->text(), "Gwen");

        // Return in either field with both typed: OK.
        stage.key(Qt::Key_Return);
        // No wait is needed before this count: the probe is requested while the key event is
        // handled.
        QCOMPARE(login.checks, 1);
        QVERIFY(login.answered());
        QCOMPARE(box.message_txt(), text("loginerror_not_found"));
        QCOMPARE(count(peer.requests, "POST " + CHECK_PATH), 1);
        QVERIFY(save_shot(&stage.window, "login-error-en"));

        // Return in the password field while the user name shows its placeholder again.
        box.show_message();
        stage.tap(password_input);
        QTRY_VERIFY(password_input->hasActiveFocus());
        stage.type(secret);
        stage.key(Qt::Key_Return);
        QTRY_VERIFY(user_input->hasActiveFocus());
        // Still the one check from before. With the user name missing, Return moved the focus
        // there and sent nothing, though the password was typed.
        QCOMPARE(login.checks, 1);

        // The OK button through the view.
        stage.type("Gwen");
        stage.tap(stage.find("ok_btn"));
        QCOMPARE(login.checks, 2);
        QVERIFY(login.answered());

        // Opened again, the field that had the focus gave it up when hidden: both start with
        // their placeholders, cleared by the tap. OK with the password untouched sends nothing
        // and takes the child to the password.
        box.hide_message();
        box.show_message();
        // A field that kept its focus while hidden would get no new focus event on the next tap,
        // and its placeholder would stay in the way of typing.
        QVERIFY(!user_input->hasActiveFocus() && !password_input->hasActiveFocus());
        QCOMPARE(user->text(), text("username_default"));
        QCOMPARE(password->text(), text("password_default"));
        stage.tap(user_input);
        QTRY_VERIFY(user_input->hasActiveFocus());
        QCOMPARE(user->text(), QString());
        stage.type("Gwen");
        QCOMPARE(user->text(), "Gwen");
        stage.tap(stage.find("ok_btn"));
        QTRY_VERIFY(password_input->hasActiveFocus());
        QCOMPARE(login.checks, 2);

        // The user name's key releases are traced by their code; the password field's not at
        // all (not even how many), and the password itself never.
        QVERIFY(traces.contains("ev.keyCode: 13"));
        QVERIFY(traces.contains("ev.keyCode: 71")); // G
        // That makes 14 lines. The Return pressed in the password field is not among them, so a
        // fifteenth line would mean that the password field had begun to trace its keys.
        QCOMPARE(traces.lines.filter(QRegularExpression("^ev\\.keyCode: ")).size(), 3 * 4 + 2); // "Gwen" thrice, 2 returns
        // Looks for the first word as well as the whole secret, so a trace that cuts the text
        // short at the space is caught too.
        for (const QString& line : traces.lines)
            QVERIFY2(!line.contains(secret) && !line.contains("Cyfrinair"), qPrintable(line));

        // Cancel through the view.
        QSignalSpy cancelled(&box, &LoginMessageBox::cancel_event);
        stage.tap(stage.find("cancel_btn"));
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!user_input->isVisible());
    }

    // From the keyboard alone: Tab goes round the two fields and the three buttons, each field
    // named by its label for a screen reader; Return in a field stays the dialog's own rule,
    // Return on a focused button presses it, Space too.
    void tab_round_the_fields_and_buttons_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cy") << "cy";
        QTest::newRow("en") << "en";
    }
    void tab_round_the_fields_and_buttons()
    {
        QFETCH(QString, language);
        FaultPeer peer;
        peer.on(CHECK_PATH, {FaultPeer::response("200 OK", answer(false, ""))});
        Login login(peer.url("/community/"), language);
        LoginMessageBox& box = *login.box;
        TextStage stage;
        QVERIFY(stage.load("controls/login", "LoginMessageBoxView", "box", &box));
        QSignalSpy cancelled(&box, &LoginMessageBox::cancel_event);
        box.show_message();
        QCoreApplication::processEvents();
        QQuickItem* user_input = stage.find("input", 0);
        QQuickItem* password_input = stage.find("input", 1);
        // The expected Tab order, with Cancel before OK. The loop below relies on it, and so does
        // the last step, where one Tab from the password has to reach Cancel.
        const QList<QQuickItem*> order{user_input, password_input, stage.find("cancel_btn"), stage.find("ok_btn"),
                                       stage.find("register_btn")};
        // Whether the dialog opens with the user name already focused is left open; if not, one
        // Tab has to bring the focus there.
        if (!user_input->hasActiveFocus())
            stage.key(Qt::Key_Tab);
        // Checks the focus before each Tab, so five rounds visit all five items and the fifth Tab
        // has to wrap round to the user name.
        for (int i = 1; i <= order.size(); ++i) {
            QCOMPARE(stage.window.activeFocusItem(), order[i - 1]);
            stage.key(Qt::Key_Tab);
        }
        QCOMPARE(stage.window.activeFocusItem(), user_input);
        // Backwards from the first item has to wrap to the last one, the registration button. The
        // Tab further down starts from there.
        stage.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(stage.window.activeFocusItem(), order.last());

        // Screen readers hear each field by its label, the password as a password.
        QAccessible::setActive(true);
        // The interfaces are asked for only after accessibility is switched on, and they belong to
        // the items of the view, so they show what a screen reader would be given.
        QAccessibleInterface* user_face = QAccessible::queryAccessibleInterface(user_input);
        QAccessibleInterface* password_face = QAccessible::queryAccessibleInterface(password_input);
        QCOMPARE(user_face->role(), QAccessible::EditableText);
        QCOMPARE(user_face->text(QAccessible::Name), text("username_lbl", language));
        QCOMPARE(password_face->text(QAccessible::Name), text("password_lbl", language));
        // This state tells a screen reader to treat the content as a password and not to read it
        // aloud.
        QVERIFY(password_face->state().passwordEdit);
        QCOMPARE(QAccessible::queryAccessibleInterface(stage.view)->text(QAccessible::Name), text("login_title", language));

        // Return in the user name field goes on to the password, as the dialog's rule says.
        stage.key(Qt::Key_Tab);
        QCOMPARE(stage.window.activeFocusItem(), user_input);
        stage.type("Gwen");
        stage.key(Qt::Key_Return);
        QTRY_VERIFY(password_input->hasActiveFocus());
        QCOMPARE(login.checks, 0);
        // Return on the focused Cancel presses Cancel, not OK.
        stage.key(Qt::Key_Tab);
        stage.key(Qt::Key_Return);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(login.checks, 0);
        QVERIFY(!box.shown());
    }

    void signs_in_against_the_real_community_site()
    {
        QTemporaryDir state, content;
#ifdef PIB_SERVER_BIN
        // Accounts are added before the server starts on the same state directory, each by a
        // process of its own that reads the password from standard input.
        for (const auto& [name, password] : {std::pair{"Gwen", "haul-ar-y-bryn"}, std::pair{"Dewi", "other-secret"}}) {
            QProcess add;
            add.start(PIB_SERVER_BIN, {"--state-dir", state.path(), "--add-user", name});
            QVERIFY(add.waitForStarted());
            add.write(QByteArray(password) + "\n");
            add.closeWriteChannel();
            QVERIFY(add.waitForFinished(30000));
            QCOMPARE(add.exitCode(), 0);
        }
#endif
        TestServer server(content.path(), {"--state-dir", state.path()});
        QVERIFY(server.start());
        struct Case {
            const char* user;
            const char* password;
            const char* signed_in;
        };
        // One right sign-in, one password with a character too many, and one unknown name with a
        // password that is valid for somebody else. Both refusals must give the same message, so
        // the dialog does not tell whether the name exists.
        for (const Case& c : {Case{"Gwen", "haul-ar-y-bryn", "Gwen"}, Case{"Gwen", "haul-ar-y-bryn!", ""},
                              Case{"Nobody", "haul-ar-y-bryn", ""}}) {
            Login login(server.url("community/"));
            QSignalSpy closed(login.box.get(), &LoginMessageBox::close);
            login.box->show_message();
            login.fill(c.user, c.password);
            login.box->ok();
            QVERIFY(login.answered());
            QCOMPARE(login.global.username, QString(c.signed_in));
            // An empty signed_in marks a refusal; its first character is then the terminating
            // zero, which counts as false here and in the next check.
            QCOMPARE(closed.count(), *c.signed_in ? 1 : 0);
            QCOMPARE(login.box->message_txt(), *c.signed_in ? QString() : text("loginerror_not_found"));
        }
    }
};

// The views, fonts and key events need a full GUI application, which this main creates before the
// tests run.
QTEST_MAIN(TestLoginMessageBox)
#include "test_login_message_box.moc"
