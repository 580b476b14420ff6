/*
 * Drives the e-mail form by taps, keys and input-method events, then checks the form object, the
 * drawn items, the photo file and what reached the server. Each test that needs a form builds its
 * own Form, which puts a fresh photo in temporary storage, and open() shows the form, marks the
 * photo ready and loads the view, in that order. The content server and its outbox are started
 * once and shared, so outbox counts are compared with an earlier count. Tests that need a bad,
 * slow or watched reply point the form at a FaultPeer with scripted answers instead.
 */
#include "controls/email/email_window.h"
#include "controls/text/text_stage.h"
#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "platform/http.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/manual_clock.h"
#include "support/fault_peer.h"
#include "support/scripted_monitor.h"
#include "support/shell_window.h"
#include "support/test_server.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

// The e-mail form in its real view, offscreen: the address rules and marks, the grey of
// untouched fields, the studio option, typing from a keyboard and from an input method, and
// the send through the real content server (the message in its outbox) or a peer that fails.
class TestEmailWindow : public QObject {
    Q_OBJECT

    static QDomDocument texts(const QString& language)
    {
        // Expected wording is read from the shipped language file, so rewording a text needs no
        // change here. A file that cannot be opened gives an empty document.
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
    static QString text(const QString& key, const QString& language = "en")
    {
        return Catalogue::text(texts(language), key);
    }
    static inline const QString PHOTO = QStringLiteral("img/kelpo_042.jpg");

    // The form on a stage, its services, and a photo file in storage.
    struct Form {
        // Declaration order matters, since members are destroyed in reverse: the stage goes before
        // the box its view is bound to, the box before the services it was given, and the
        // directory last. The monitors also have to precede the global object, which is built from
        // their factory.
        QTemporaryDir storage;
        ScriptedMonitors monitors;
        GlobalObject global{monitors.factory()};
        Http http{5000};
        ManualClock clock;
        // A pointer because the box is made in the constructor body, after global.init() has run.
        std::unique_ptr<EmailWindow> box;
        TextStage stage;

        explicit Form(const QUrl& server, const QString& language = "en")
        {
            global.init({storage.path(), "Android", server, server});
            // Two file areas: the temporary directory, where the photo lies, and the program's
            // data directory.
            box = std::make_unique<EmailWindow>(EmailWindow::Services{
                global, http, clock, FileArea(storage.path(), true), FileArea(QStringLiteral(PIB_DATA_DIR), false)});
            box->setup_text(texts(language), language);
            // The file must exist before a send. Tests that send again write it anew, because a
            // finished send removes it.
            write_file(storage.path(), PHOTO, jpeg());
        }
        // Leaves the form ready to send at once; a test about waiting has to call set_ready(false)
        // afterwards. False means the view did not load, so callers wrap this in QVERIFY.
        bool open()
        {
            box->show_email(PHOTO);
            box->set_ready(true);
            return stage.load("controls/email", "EmailWindowView", "box", box.get());
        }
        QQuickItem* frame(const char* row) { return stage.find(QString::fromLatin1(row) + "_frame"); }
        // Gives the first item named "input" inside the row's frame, or null if there is none. The
        // frame itself is not checked, so the row name must exist in the view.
        QQuickItem* input_of(const char* row)
        {
            for (QQuickItem* item : frame(row)->findChildren<QQuickItem*>("input"))
                return item;
            return nullptr;
        }
        // Taps the field's area and types into it as a child would, from the keyboard.
        void type_into(const char* row, const QString& typed)
        {
            // The tap is on the frame, not the input, so it also shows that the whole area gives
            // focus. A failed QTRY_VERIFY returns from this helper only; the calling test runs on
            // with the failure recorded.
            stage.tap(frame(row));
            QTRY_VERIFY(input_of(row)->hasActiveFocus());
            // Ctrl+A selects what is there, so the first typed character replaces it. With an
            // empty string the old text would stay, merely selected.
            QTest::keyClick(&stage.window, Qt::Key_A, Qt::ControlModifier);
            for (QChar c : typed) {
                // The event carries both a key code and the character's text. The at sign and the
                // full stop are mapped here, other characters by key_of().
                const Qt::Key key = c == u'@' ? Qt::Key_At : c == u'.' ? Qt::Key_Period : TextStage::key_of(c);
                QTest::sendKeyEvent(QTest::Click, &stage.window, key, QString(c), Qt::NoModifier);
            }
        }
        // Taps the field's area and types as a child does: no selecting, key after key.
        void tap_and_type(const char* row, const QString& typed)
        {
            // Without Ctrl+A, any text left in the field stays beside what is typed. This is what
            // lets a test notice example text that was not emptied on focus, which type_into()
            // would hide by overwriting it.
            stage.tap(frame(row));
            QTRY_VERIFY(input_of(row)->hasActiveFocus());
            for (QChar c : typed) {
                const Qt::Key key = c == u'@' ? Qt::Key_At : c == u'.' ? Qt::Key_Period : TextStage::key_of(c);
                QTest::sendKeyEvent(QTest::Click, &stage.window, key, QString(c), Qt::NoModifier);
            }
        }
        // Looks at PHOTO alone; a test using another file name must check that one itself.
        bool photo_there() const { return QFile::exists(QDir(storage.path()).filePath(PHOTO)); }
        void tap_send() { stage.tap(stage.find("ok_btn")); }
    };

    // A small real JPEG, so the real server takes it.
    static QByteArray jpeg()
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(qRgb(250, 160, 60));
        return encode_jpeg(image, 90).bytes;
    }

    // Declared before the server, so the server is destroyed while its state directory still
    // exists.
    QTemporaryDir state_;
    std::unique_ptr<TestServer> server_;

    // Lists the directory afresh at each call, which lets QTRY_COMPARE poll it. Before the outbox
    // directory exists the list is simply empty.
    QStringList outbox() const { return QDir(state_.filePath("outbox")).entryList({"*.eml"}, QDir::Files); }

private slots:
    void initTestCase()
    {
        // Set before any view is built, so that the forms are laid out in this font.
        QGuiApplication::setFont(QFont(QStringLiteral("Andika")));
        server_ = std::make_unique<TestServer>(QStringLiteral(PIB_DATA_DIR),
                                               QStringList{"--state-dir", state_.path(), "--studio-address",
                                                           "studio@example.org", "--mail-rate", "1000"});
        // If this fails, QtTest runs none of the test functions.
        QVERIFY(server_->start());
    }

    void form_address_rule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "friend@example.com" << true;
        QTest::newRow("one character name") << "f@example.com" << true;
        QTest::newRow("starts with a digit") << "1f@example.com" << true;
        QTest::newRow("labels") << "mam_pib@ysgol.sir-gar.example.org" << true;
        // Two letters are the shortest ending accepted: "uk" passes, while the single "c" further
        // down fails.
        QTest::newRow("two letters") << "friend@example.uk" << true;
        QTest::newRow("four letters") << "friend@example.info" << true;
        QTest::newRow("five letters") << "friend@example.games" << true;
        QTest::newRow("cymru") << "mam-gu@ysgol-y-llan.cymru" << true;
        QTest::newRow("wales") << "taid+lluniau@example.wales" << true;
        // Digits may start the name, as in "1f", but may not make up the last label.
        QTest::newRow("digits top level") << "friend@example.123" << false;
        QTest::newRow("double stop") << "friend@example..com" << false;
        QTest::newRow("one letter") << "friend@example.c" << false;
        QTest::newRow("no label") << "friend@com" << false;
        QTest::newRow("starts with a stop") << ".friend@example.com" << false;
        QTest::newRow("label starts with a stop") << "friend@.example.com" << false;
        // In Qt's regular expressions a plain "$" also matches just before a final line break, so
        // a pattern closed that way would accept this address. The rule must hold to the very end
        // of the string.
        QTest::newRow("trailing line break") << "friend@example.com\n" << false;
        QTest::newRow("space") << "friend@exa mple.com" << false;
        // 242 characters: 200 letters, the at sign, 40 stops and an x. It must fail like "double
        // stop", and do so without a long search through the possible matches.
        QTest::newRow("long and failing") << QString(200, 'a') + "@" + QString(40, '.') + "x" << false;
    }
    void form_address_rule()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(EmailWindow::is_valid_address(address), valid);
    }

    void untouched_sender_fails_and_both_marks_show()
    {
        Form form(server_->url());
        QVERIFY(form.open());
        // The defaults are light grey; the sender's, a well-formed address, still fails.
        QCOMPARE(form.box->from_email_txt()->text(), text("email_from_txt"));
        QCOMPARE(form.box->from_email_txt()->color(), EmailWindow::DEFAULT_GREY);
        form.type_into("to_row", "friend@example.com");
        QCOMPARE(form.box->to_email_txt()->color(), EmailWindow::TEXT_DARK);
        // Only the friend's field was filled in, so being well formed is not enough: the sender
        // must also have been changed from its default.
        form.tap_send();
        QVERIFY(form.box->error_box_from());
        QVERIFY(!form.box->error_box_to());
        QCOMPARE(form.box->message_txt(), text("email_invalid"));
        // The flags above belong to the form object; these lines check that the drawn marks follow
        // them.
        QVERIFY(form.stage.find("error_box_from")->isVisible());
        QVERIFY(!form.stage.find("error_box_to")->isVisible());
        QVERIFY(!form.box->sending());

        // Both wrong: both marks, one status line; a correction then clears them.
        form.type_into("from_row", "mam@example");
        form.type_into("to_row", "friend@example.c");
        form.tap_send();
        QVERIFY(form.box->error_box_from() && form.box->error_box_to());
        QCOMPARE(form.box->message_txt(), text("email_invalid"));
        // A refused address leaves Send enabled, so the user can correct it and try again. A send
        // that failed on the way turns it off instead, as
        // failure_keeps_send_off_until_shown_again() shows.
        QVERIFY(form.box->ok_btn()->enabled());
        QVERIFY(!form.box->sending());
        QVERIFY(form.photo_there());
    }

    void focus_empties_only_an_unchanged_default()
    {
        Form form(server_->url());
        QVERIFY(form.open());
        form.stage.tap(form.frame("to_row"));
        QTRY_COMPARE(form.box->to_email_txt()->text(), QString());
        QCOMPARE(form.box->to_email_txt()->color(), EmailWindow::TEXT_DARK);
        // Replaces the default with text of the user's own, which coming back to the field must
        // not empty.
        form.stage.type("nain");
        form.stage.tap(form.frame("from_row"));
        QCOMPARE(form.box->from_email_txt()->text(), QString());
        form.stage.tap(form.frame("to_row"));
        QTRY_VERIFY(form.input_of("to_row")->hasActiveFocus());
        QCOMPARE(form.box->to_email_txt()->text(), QString("nain"));
        // The message's default is empty; it turns dark all the same.
        form.stage.tap(form.frame("msg_row"));
        QTRY_COMPARE(form.box->msg_txt()->color(), EmailWindow::TEXT_DARK);
    }

    void every_opening_starts_clean_data()
    {
        // A QByteArray converts to the const char* that frame() and input_of() take.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("sent"); // closed by a good send, else by Cancel
        QTest::newRow("friend, cancelled") << QByteArray("to_row") << false;
        QTest::newRow("message, cancelled") << QByteArray("msg_row") << false;
        QTest::newRow("friend, after a send") << QByteArray("to_row") << true;
    }
    void every_opening_starts_clean()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, sent);
        Form form(server_->url());
        QVERIFY(form.open());
        // Made before the first send, so it counts over both openings: two signals when the first
        // was closed by a send, one when it was cancelled.
        QSignalSpy success(form.box.get(), &EmailWindow::email_success);
        if (sent) {
            form.type_into("from_row", "mam@example.org");
            form.type_into("to_row", "nain@example.com");
        }
        // The form closes while a field has the focus.
        form.stage.tap(form.frame(row));
        QTRY_VERIFY(form.input_of(row)->hasActiveFocus());
        if (sent) {
            form.tap_send();
            QVERIFY(success.wait(15000));
            form.box->hide_email(); // as the photo screen does
            // The good send removed the photo, and the second send needs one.
            write_file(form.storage.path(), PHOTO, jpeg());
        } else {
            form.stage.tap(form.stage.find("cancel_btn"));
        }
        // Closing must drop the focus. If the field kept it, the next tap would bring no change of
        // focus, and so nothing to empty the example text.
        QVERIFY(!form.input_of(row)->hasActiveFocus());

        form.box->show_email(PHOTO);
        form.box->set_ready(true);
        // Its example text goes at the first tap, and what is typed is all it holds.
        form.tap_and_type("to_row", "taid@example.cymru");
        QCOMPARE(form.box->to_email_txt()->text(), QString("taid@example.cymru"));
        QCOMPARE(form.box->to_email_txt()->color(), EmailWindow::TEXT_DARK);
        form.tap_and_type("msg_row", "Helo");
        QCOMPARE(form.box->msg_txt()->text(), QString("Helo"));
        // After a good send the sender is remembered and may stay untouched. After Cancel it is
        // the example again, which would be refused.
        if (!sent)
            form.tap_and_type("from_row", "mam@example.org");
        form.tap_send();
        QVERIFY(!form.box->error_box_from());
        QVERIFY(!form.box->error_box_to());
        QVERIFY(success.wait(15000));
        QCOMPARE(success.count(), sent ? 2 : 1);
    }

    void input_method_text_reaches_the_field()
    {
        Form form(server_->url(), "cy");
        QVERIFY(form.open());
        form.stage.tap(form.frame("msg_row"));
        QQuickItem* input = form.input_of("msg_row");
        QTRY_VERIFY(input->hasActiveFocus());
        // What an on-screen keyboard sends: a composing word, then its commit.
        QInputMethodEvent composing(QStringLiteral("Dw"), {});
        QCoreApplication::sendEvent(input, &composing);
        // The commit replaces the composing "Dw" instead of following it, so the field ends with
        // the committed sentence alone.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("Dŵr a gŵyl ŷd"));
        QCoreApplication::sendEvent(input, &commit);
        QTRY_COMPARE(form.box->msg_txt()->text(), QStringLiteral("Dŵr a gŵyl ŷd"));
    }

    // Return in the message is a line break, as in any mail program; it sends nothing.
    void the_message_takes_line_breaks()
    {
        Form form(server_->url(), "cy");
        QVERIFY(form.open());
        form.tap_and_type("msg_row", "Helo");
        QTest::keyClick(&form.stage.window, Qt::Key_Return);
        // The second tap must keep the text and leave the caret after the line break, or the
        // result would not be "Helo\nNain".
        form.tap_and_type("msg_row", "Nain");
        QCOMPARE(form.box->msg_txt()->text(), QString("Helo\nNain"));
        // message_txt() is the form's status line, while msg_txt() is the message field. An empty
        // status means that Return started neither a send nor an address check.
        QCOMPARE(form.box->message_txt(), QString());
        QVERIFY(form.input_of("msg_row")->hasActiveFocus());
    }

    void studio_option_is_on_at_every_show()
    {
        Form form(server_->url());
        QVERIFY(form.open());
        QCOMPARE(form.box->kelpo_submit(), EmailWindow::STUDIO_ON);
        // Turned off by hand first, so that the later checks for STUDIO_ON do not merely see an
        // untouched value.
        form.stage.tap(form.stage.find("kelpo_row"));
        QCOMPARE(form.box->kelpo_submit(), EmailWindow::STUDIO_OFF);
        QSignalSpy close(form.box.get(), &EmailWindow::close);
        form.stage.tap(form.stage.find("cancel_btn"));
        QCOMPARE(close.count(), 1);
        QVERIFY(!form.box->shown());
        QVERIFY(form.photo_there()); // cancel leaves the file
        form.box->kelpo_clicked();   // hidden: not a button
        QCOMPARE(form.box->kelpo_submit(), EmailWindow::STUDIO_ON);
        form.box->show_email(PHOTO);
        QCOMPARE(form.box->kelpo_submit(), EmailWindow::STUDIO_ON);
    }

    // The whole form from the keyboard, in Welsh: Tab goes round the three fields, the studio
    // option and the two buttons; Space ticks the option; Return in a field sends (Send is the
    // default). A screen reader hears each field by its label and the option as a tick box.
    void filled_in_and_sent_from_the_keyboard()
    {
        Form form(server_->url(), "cy");
        QVERIFY(form.open());
        QCoreApplication::processEvents();
        QQuickWindow& window = form.stage.window;
        const QList<QQuickItem*> order{form.input_of("from_row"), form.input_of("to_row"), form.input_of("msg_row"),
                                       form.stage.find("kelpo_row"), form.stage.find("cancel_btn"),
                                       form.stage.find("ok_btn")};
        // The first Tab enters at the sender, since no field has been tapped. Six Tabs visit the
        // six stops and the seventh, below, wraps round to the sender, where typing starts later.
        for (QQuickItem* stop : order) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QCOMPARE(window.activeFocusItem(), stop);
        }
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(window.activeFocusItem(), order.first());

        QAccessible::setActive(true);
        const auto name = [](QQuickItem* item) { return QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name); };
        QCOMPARE(name(order[0]), text("email_from_lbl", "cy"));
        QCOMPARE(name(order[1]), text("email_to_lbl", "cy"));
        QCOMPARE(name(order[2]), text("email_msg_lbl", "cy"));
        // Kept and asked again after Space, to show that a screen reader is told of the change.
        QAccessibleInterface* option = QAccessible::queryAccessibleInterface(order[3]);
        QCOMPARE(option->role(), QAccessible::CheckBox);
        QCOMPARE(option->text(QAccessible::Name), text("email_kelpo_submit", "cy"));
        QVERIFY(option->state().checked);

        // Keys go to the window and so to whichever item has the focus; no tap helps here.
        const auto type = [&](const QString& typed) {
            for (QChar c : typed) {
                const Qt::Key key = c == u'@' ? Qt::Key_At : c == u'.' ? Qt::Key_Period : TextStage::key_of(c);
                QTest::sendKeyEvent(QTest::Click, &window, key, QString(c), Qt::NoModifier);
            }
        };
        type("mam@example.org");
        QTest::keyClick(&window, Qt::Key_Tab);
        type("nain@example.com");
        // Two Tabs from the friend's field: over the message, which stays empty, to the studio
        // option.
        QTest::keyClick(&window, Qt::Key_Tab);
        QTest::keyClick(&window, Qt::Key_Tab);
        QTest::keyClick(&window, Qt::Key_Space);
        QVERIFY(save_shot(&window, "email-keys-studio-cy"));
        QCOMPARE(form.box->kelpo_submit(), EmailWindow::STUDIO_OFF);
        QVERIFY(!option->state().checked);
        // Back from the option over the message to the friend's field. Return has to be pressed
        // there, because in the message it would be a line break.
        QTest::keyClick(&window, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(&window, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window.activeFocusItem(), order[1]);
        QCOMPARE(form.box->to_email_txt()->text(), QString("nain@example.com"));
        QSignalSpy sent(form.box.get(), &EmailWindow::email_success);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(form.box->message_txt(), text("email_uploading", "cy"));
        QVERIFY(sent.wait(15000));
        QCOMPARE(form.global.from_email, QString("mam@example.org"));
    }

    void sent_through_the_server_and_the_sender_remembered()
    {
        Form form(server_->url());
        QVERIFY(form.open());
        // Earlier tests may have left messages in the shared outbox, so only the increase counts.
        const int before = int(outbox().size());
        form.type_into("from_row", "mam@example.org");
        form.type_into("to_row", "nain@example.com");
        form.type_into("msg_row", "Helo Nain");
        QSignalSpy sent(form.box.get(), &EmailWindow::email_success);
        form.tap_send();
        // These checks run before waiting for any reply: the status, the dimmed button and the
        // remembered sender are set as soon as Send is accepted, not when it succeeds.
        QCOMPARE(form.box->message_txt(), text("email_uploading"));
        QVERIFY(!form.box->ok_btn()->enabled());
        QCOMPARE(form.box->send_opacity(), EmailWindow::DIMMED);
        QCOMPARE(form.global.from_email, QString("mam@example.org"));
        QVERIFY(sent.wait(15000));
        QVERIFY(!form.photo_there());
        QVERIFY(form.box->ok_btn()->enabled());
        QCOMPARE(form.box->send_opacity(), 1.0);
        // Polled, as the messages may appear in the directory a little after the signal.
        QTRY_COMPARE(outbox().size(), before + 2); // the friend's and, the option on, the studio's

        // The next form shows the sender, dark, and it passes untouched.
        form.box->hide_email();
        write_file(form.storage.path(), PHOTO, jpeg());
        form.box->show_email(PHOTO);
        form.box->set_ready(true);
        QCOMPARE(form.box->from_email_txt()->text(), QString("mam@example.org"));
        QCOMPARE(form.box->from_email_txt()->color(), EmailWindow::TEXT_DARK);
        // Showing the form turned the option on again, so it has to be switched off for this send.
        form.stage.tap(form.stage.find("kelpo_row"));
        form.type_into("to_row", "taid@example.com");
        form.tap_send();
        QVERIFY(!form.box->error_box_from());
        QVERIFY(sent.wait(15000));
        // Two messages from the first send and one from this, which went to the friend alone.
        QTRY_COMPARE(outbox().size(), before + 3); // the option off: no studio copy
    }

    void failure_keeps_send_off_until_shown_again()
    {
        FaultPeer peer;
        peer.on("/php/upload.php", {FaultPeer::response("200 OK", "fileName=a1b2.jpg", "text/plain")});
        // The status is 200 in both outcomes; the body decides. "0" is a failure, and "1", used in
        // the tests below, a success.
        peer.on("/php/send.php", {FaultPeer::response("200 OK", "0", "text/plain")});
        Form form(peer.url());
        QVERIFY(form.open());
        form.type_into("from_row", "mam@example.org");
        form.type_into("to_row", "nain@example.com");
        QSignalSpy sent(form.box.get(), &EmailWindow::email_success);
        form.tap_send();
        QTRY_COMPARE(form.box->message_txt(), text("email_failed"));
        QCOMPARE(sent.count(), 0);
        // The photo is removed after a failure too, so there is nothing left to send again, and
        // Send stays off.
        QVERIFY(!form.photo_there());
        QVERIFY(!form.box->ok_btn()->enabled());
        QCOMPARE(form.box->send_opacity(), EmailWindow::DIMMED);
        form.tap_send();
        // The two requests are the upload and the send of the first attempt; the tap on the
        // disabled button added none.
        QCOMPARE(peer.requests.size(), 2); // no second send
        form.stage.tap(form.stage.find("cancel_btn"));
        form.box->show_email(PHOTO);
        QVERIFY(form.box->ok_btn()->enabled());
        QCOMPARE(form.box->send_opacity(), 1.0);
        QCOMPARE(form.box->message_txt(), QString());
    }

    void earlier_send_is_not_the_reopened_forms()
    {
        FaultPeer peer;
        peer.on("/php/upload.php", {FaultPeer::response("200 OK", "fileName=a1b2.jpg", "text/plain")});
        FaultPeer::Reply slow{FaultPeer::response("200 OK", "1", "text/plain")};
        // The delay leaves time to cancel and reopen the form before the reply arrives.
        slow.delay_ms = 200;
        peer.on("/php/send.php", slow);
        Form form(peer.url());
        QVERIFY(form.open());
        form.type_into("from_row", "mam@example.org");
        form.type_into("to_row", "nain@example.com");
        form.tap_send();
        // Waits until the upload is over and the second request has arrived, so that Cancel falls
        // in the middle of the send.
        QTRY_VERIFY(peer.requests.contains("POST /php/send.php"));
        // Cancelled while it is under way, and opened again on a new photo.
        form.stage.tap(form.stage.find("cancel_btn"));
        // A different name, so the earlier send's removal of its own photo can be told from harm
        // to the new one.
        const QString next = "img/kelpo_043.jpg";
        write_file(form.storage.path(), next, jpeg());
        // Made after the cancel, so a signal seen here could only come from the earlier send, as
        // the reopened form sends nothing.
        QSignalSpy sent(form.box.get(), &EmailWindow::email_success);
        form.box->show_email(next);
        form.box->set_ready(true);
        QTRY_VERIFY(!form.photo_there()); // the earlier send ended and took its file
        // Gives a late signal the chance to arrive before its absence is checked.
        QCoreApplication::processEvents();
        QCOMPARE(sent.count(), 0);
        QVERIFY(!form.box->sending());
        QVERIFY(form.box->ok_btn()->enabled());
        QVERIFY(QFile::exists(QDir(form.storage.path()).filePath(next)));
    }

    void send_waits_for_the_file()
    {
        FaultPeer peer;
        peer.on("/php/upload.php", {FaultPeer::response("200 OK", "fileName=a1b2.jpg", "text/plain")});
        peer.on("/php/send.php", {FaultPeer::response("200 OK", "1", "text/plain")});
        Form form(peer.url());
        QVERIFY(form.open());
        // Undoes what open() set, as if the photo were still being stored.
        form.box->set_ready(false);
        form.type_into("from_row", "mam@example.org");
        form.type_into("to_row", "nain@example.com");
        form.tap_send();
        // sending() is already true during the wait, though no request has gone out.
        QVERIFY(form.box->sending());
        // Time is the manual clock's, so three retests pass at once; each finds the file not
        // ready.
        form.clock.advance(EmailWindow::RETEST_MS * 3);
        QCoreApplication::processEvents();
        QVERIFY(peer.requests.isEmpty());
        form.box->set_ready(true);
        form.clock.advance(EmailWindow::RETEST_MS);
        QSignalSpy sent(form.box.get(), &EmailWindow::email_success);
        QVERIFY(sent.wait(10000));

        // Cancelled while waiting: the wait ends with the form, nothing goes out.
        write_file(form.storage.path(), PHOTO, jpeg());
        form.box->show_email(PHOTO);
        // The form was shown again without set_ready(true), so this send must wait; the readiness
        // of the first photo does not carry over. The sender is remembered from the first send and
        // needs no typing.
        form.type_into("to_row", "nain@example.com");
        form.tap_send();
        QVERIFY(form.box->sending());
        form.stage.tap(form.stage.find("cancel_btn"));
        // The file becomes ready only after the cancel. A retest still running would now send it
        // within the four intervals below.
        form.box->set_ready(true);
        form.clock.advance(EmailWindow::RETEST_MS * 4);
        QCoreApplication::processEvents();
        // Still the upload and the send of the first part.
        QCOMPARE(peer.requests.size(), 2);
        QVERIFY(form.photo_there());
    }
};

// Supplies main(). The .moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestEmailWindow)
#include "test_email_window.moc"
