#include "controls/confirm_message_box.h"
#include "controls/language_box.h"
#include "controls/simple_message_box.h"
#include "controls/update_message_box.h"
#include "core/screen_constants.h"
#include "platform/manual_clock.h"
#include "platform/analytics.h"
#include "platform/lifecycle.h"
#include "shell/main_shell.h"
#include "support/journal_screen.h"
#include "support/scripted_monitor.h"
#include "support/test_server.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ScreenConstants;

// The smallest language document the tests need. The greeting shows in the journal which language
// a screen was given, and the season comes back as the shell's background frame, so the two
// languages use different seasons.
static QDomDocument texts(const QString& hello, int season)
{
    QDomDocument doc;
    doc.setContent(QString("<language><timestamp>0</timestamp><season>%1</season><hello>%2</hello></language>")
                       .arg(season)
                       .arg(hello));
    return doc;
}

// A started shell with its surroundings. Members are built in the order they are declared and
// destroyed in reverse: the shell stands last because it is built from the others, and so it also
// goes before them. Moving it up would hand it members that are not built yet.
struct Fixture {
    explicit Fixture(const QString& manufacturer, bool load_texts = true)
        : global(monitors.factory()),
          shell(Main::Services{global, lifecycle, &analytics, "PIB-TEST",
                               JournalScreen::factory(journal),
                               GlobalObject::Setup{dir.path(), manufacturer, QUrl("http://127.0.0.1:1/"),
                                                   QUrl("http://127.0.0.1:1/")}})
    {
        // The texts are set inside init's callback, English first and Welsh second, and
        // update_lang() then puts them to use. Without load_texts the callback does nothing, which
        // leaves the shell started but with no words to give a screen.
        shell.init([load_texts](Main& m) {
            if (load_texts) {
                m.set_language_texts(texts("Hello", 2), texts("Helo", 3));
                m.update_lang();
            }
        });
    }
    QTemporaryDir dir;
    ScriptedMonitors monitors;
    GlobalObject global;
    ManualLifecycle lifecycle;
    RecordingAnalytics analytics;
    QStringList journal;
    Main shell;
};

class TestMainShell : public QObject {
    Q_OBJECT
private slots:
    void entry_sends_start_view()
    {
        // Made before the fixture, because the lines looked for are traced while the shell starts.
        // The other tests capture after it, to see only their own step.
        TraceCapture traces;
        Fixture f("Android");
        QCOMPARE(f.analytics.views, QStringList{"pib_app_started"});
        QCOMPARE(f.analytics.last_tracking_id, QString("PIB-TEST"));
        QVERIFY(traces.contains("analytics supported: true"));
        // The manufacturer "Android" is traced in lower case.
        QVERIFY(traces.contains("platform: android"));
    }

    void switch_order()
    {
        Fixture f("Android");
        TraceCapture traces;
        f.shell.change_screen(SCREEN_INTRO);
        f.shell.change_screen(SCREEN_SELECTION_VIDEO);
        // The old screen is cleaned up before the new one gets its texts, and the texts come
        // before init, so a screen has its words when it initialises. The first switch has no
        // clean_up, as no screen was there before it.
        QCOMPARE(f.journal, (QStringList{"screen_intro.setup_text:cy:Helo", "screen_intro.init",
                                         "screen_intro.clean_up", "screen_selection_video.setup_text:cy:Helo",
                                         "screen_selection_video.init"}));
        QCOMPARE(f.shell.current_slug(), SCREEN_SELECTION_VIDEO);
        QVERIFY(traces.contains("current_screen: screen_selection_video"));
        // mid(1) passes over the start view, leaving one view for each switch, named by its slug.
        QCOMPARE(f.analytics.views.mid(1), (QStringList{SCREEN_INTRO, SCREEN_SELECTION_VIDEO}));
    }

    // What a child opened goes out as "kind:name" in the screen's language: the name's spaces
    // evened, cut to its cap; a nameless one is not sent.
    void opened_items_are_sent_with_the_language()
    {
        Fixture f("Android");
        f.shell.change_screen(SCREEN_SELECTION_VIDEO);
        Screen* list = f.shell.current_screen();
        emit list->item_viewed("song", "  Lliwiau’r \n Enfys ");
        // Far longer than the cap, which counts the name alone: the "game:" in front comes on top
        // of it.
        emit list->item_viewed("game", QString(300, u'g'));
        emit list->item_viewed("story", "   ");
        // mid(2) passes over the start view and the list screen's own view. Three items were
        // opened but two remain, since a name of spaces alone is empty once evened.
        QCOMPARE(f.analytics.views.mid(2), (QStringList{QString::fromUtf8("song:Lliwiau’r Enfys"),
                                                        "game:" + QString(Main::ITEM_NAME_CHARS, u'g')}));
        QCOMPARE(f.analytics.languages.mid(2), (QStringList{"cy", "cy"}));
        QCOMPARE(f.analytics.languages.at(1), QString()); // a screen's view has none
    }

    void switch_requested_by_the_screen_itself()
    {
        Fixture f("iOS");
        f.shell.change_screen(SCREEN_INTRO);
        // The request goes through the screen and not the shell. The switch is finished when the
        // call returns, so the slug can be compared at once; mid(2) leaves out the intro's
        // setup_text and init.
        f.shell.current_screen()->request_screen(SCREEN_PHOTO);
        QCOMPARE(f.shell.current_slug(), SCREEN_PHOTO);
        QCOMPARE(f.journal.mid(2), (QStringList{"screen_intro.clean_up", "screen_photo.setup_text:cy:Helo",
                                                "screen_photo.init"}));
    }

    void no_setup_text_before_texts_are_read()
    {
        // false leaves the texts out. The screen must still be initialised, with no setup_text
        // call carrying empty words before it.
        Fixture f("Android", false);
        f.shell.change_screen(SCREEN_INTRO);
        QCOMPARE(f.journal, QStringList{"screen_intro.init"});
    }

    void background_per_screen()
    {
        Fixture f("Android");
        // One shell goes through all the screens in turn, so this also shows that the background
        // comes back after a screen that hid it, not just that video and game hide it.
        for (const QString& name : all()) {
            f.shell.change_screen(name);
            QCOMPARE(f.shell.background_visible(), name != SCREEN_VIDEO && name != SCREEN_GAME);
        }
    }

    void unknown_screen_is_traced_and_goes_home()
    {
        Fixture f("Android");
        f.shell.change_screen(SCREEN_PHOTO);
        TraceCapture traces;
        // The screen being left is cleaned up as in any switch, and the shell lands on the intro
        // screen, so a wrong slug never leaves it without a screen.
        f.shell.change_screen("screen_nowhere");
        QVERIFY(traces.contains("change_screen: unknown screen screen_nowhere"));
        QVERIFY(f.journal.contains("screen_photo.clean_up"));
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
    }

    void language_toggle()
    {
        Fixture f("Android");
        f.shell.change_screen(SCREEN_INTRO);
        // With no language saved the shell starts in Welsh, so the frame is the Welsh document's
        // season, 3. After the toggle it is the English one's, 2.
        QCOMPARE(f.shell.background_frame(), 3);
        QCOMPARE(f.shell.current_screen()->words().value("hello").toString(), QString("Helo"));
        f.journal.clear();
        f.shell.current_screen()->request_language_toggle();
        QCOMPARE(f.global.language(), QString("en"));
        // A second store opened on the same folder sees the new language, so the choice was
        // written out and not just kept in memory.
        QCOMPARE(KeyValueStore(f.dir.path(), GlobalObject::SETTINGS_STORE).value("language"), QString("en"));
        QCOMPARE(f.analytics.views.last(), QString("lang_en"));
        // The journal was cleared before the toggle, so this one entry shows that the screen is
        // kept and given new texts, with no clean_up or second init.
        QCOMPARE(f.journal, QStringList{"screen_intro.setup_text:en:Hello"});
        // The view's words follow the texts: what it names but does not draw.
        QCOMPARE(f.shell.current_screen()->words().value("hello").toString(), QString("Hello"));
        QCOMPARE(f.shell.background_frame(), 2);
        // Called on the shell itself this time: the way back to Welsh must work the same without a
        // screen asking for it.
        f.shell.change_lang();
        QCOMPARE(f.global.language(), QString("cy"));
        QCOMPARE(f.analytics.views.last(), QString("lang_cy"));
        QCOMPARE(f.shell.background_frame(), 3);
    }

    void toggle_from_unanswered_language_gives_english()
    {
        Fixture f("Android");
        // An empty language means that none has been chosen yet. The toggle treats it like Welsh
        // and goes to English.
        f.global.save_language("");
        f.shell.change_lang();
        QCOMPARE(f.global.language(), QString("en"));
    }

    // Rows for back_key(), which Qt finds by this name without the _data. Values are matched to
    // columns by position and type, so a new column needs a value at the same place in every row.
    // The first six columns set up the key press; the last four say what it must leave behind: the
    // slug, the first journal entry ("" for none), whether the key was consumed, and the number of
    // exits.
    void back_key_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("native");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("in_text");
        QTest::addColumn<QString>("expected_slug");
        QTest::addColumn<QString>("expected_call");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("exits");
        const QString none, esc("\x1b");
        // Typed, because a bare 0 is an int and Qt Test would reject it for the quint32 column.
        const quint32 no_code = 0;
        const int back = Qt::Key_Back, escape = Qt::Key_Escape;
        const QString android("Android"), ios("iPhone"), desktop("Linux");
        // With no screen yet the key is still consumed, so it does not go on to the system, but
        // nothing is closed.
        QTest::newRow("start-up: nothing") << android << "" << back << no_code << none << false << "" << "" << true << 0;
        // Closing cleans the screen up without switching, so the slug stays that of the home
        // screen while exits becomes 1.
        QTest::newRow("home closes") << android << SCREEN_INTRO << back << no_code << none << false << SCREEN_INTRO
                                     << "screen_intro.clean_up" << true << 1;
        QTest::newRow("escape on home") << android << SCREEN_INTRO << escape << no_code << esc << false << SCREEN_INTRO
                                        << "screen_intro.clean_up" << true << 1;
        // Qt has no name for the key here, so the native code alone makes it back. The next row
        // sends the same code with the text "^", and there it is an ordinary character: a key that
        // types something is not the device's back key.
        QTest::newRow("device code 94") << android << SCREEN_PHOTO << int(Qt::Key_unknown) << quint32(94) << none << false
                                        << SCREEN_INTRO << "screen_photo.clean_up" << true << 0;
        QTest::newRow("typed ^ is not back") << android << SCREEN_INTRO << int(Qt::Key_AsciiCircum) << quint32(94)
                                             << QString("^") << false << SCREEN_INTRO << "" << false << 0;
        QTest::newRow("typed ^, no code") << android << SCREEN_PHOTO << int(Qt::Key_AsciiCircum) << no_code << QString("^")
                                          << false << SCREEN_PHOTO << "" << false << 0;
        // The three lists go straight to the home screen, as the photo screen does.
        QTest::newRow("video list") << android << SCREEN_SELECTION_VIDEO << back << no_code << none << false << SCREEN_INTRO
                                    << "screen_selection_video.clean_up" << true << 0;
        QTest::newRow("game list") << android << SCREEN_SELECTION_GAME << back << no_code << none << false << SCREEN_INTRO
                                   << "screen_selection_game.clean_up" << true << 0;
        QTest::newRow("story list") << android << SCREEN_SELECTION_STORY << back << no_code << none << false << SCREEN_INTRO
                                    << "screen_selection_story.clean_up" << true << 0;
        QTest::newRow("video") << android << SCREEN_VIDEO << back << no_code << none << false << SCREEN_VIDEO
                               << "screen_video.back_clicked" << true << 0;
        QTest::newRow("game") << android << SCREEN_GAME << escape << no_code << none << false << SCREEN_GAME
                              << "screen_game.back_clicked" << true << 0;
        // A key that is not back is left unconsumed, so that others can still use it.
        QTest::newRow("other key") << android << SCREEN_PHOTO << int(Qt::Key_A) << no_code << QString("a") << false
                                   << SCREEN_PHOTO << "" << false << 0;
        // A focused text field keeps Escape; the device's back key still goes back.
        QTest::newRow("escape in a field") << android << SCREEN_PHOTO << escape << no_code << esc << true << SCREEN_PHOTO
                                           << "" << false << 0;
        QTest::newRow("back key in a field") << android << SCREEN_PHOTO << back << no_code << none << true << SCREEN_INTRO
                                             << "screen_photo.clean_up" << true << 0;
        // Without a back key of the device's own, Escape is back; on the home screen it closes
        // nothing (only android closes itself), and the device's back-key codes mean nothing.
        QTest::newRow("ios: photo") << ios << SCREEN_PHOTO << escape << no_code << esc << false << SCREEN_INTRO
                                    << "screen_photo.clean_up" << true << 0;
        QTest::newRow("desktop: story list") << desktop << SCREEN_SELECTION_STORY << escape << no_code << esc << false
                                             << SCREEN_INTRO << "screen_selection_story.clean_up" << true << 0;
        QTest::newRow("desktop: video") << desktop << SCREEN_VIDEO << escape << no_code << esc << false << SCREEN_VIDEO
                                        << "screen_video.back_clicked" << true << 0;
        QTest::newRow("desktop: game") << desktop << SCREEN_GAME << escape << no_code << esc << false << SCREEN_GAME
                                       << "screen_game.back_clicked" << true << 0;
        // Consumed like the start-up rows, but with no clean_up and no exit. On android the same
        // key on this screen gives one of each.
        QTest::newRow("desktop: home stays") << desktop << SCREEN_INTRO << escape << no_code << esc << false << SCREEN_INTRO
                                             << "" << true << 0;
        QTest::newRow("desktop: start-up") << desktop << "" << escape << no_code << esc << false << "" << "" << true << 0;
        QTest::newRow("desktop: escape in a field") << desktop << SCREEN_PHOTO << escape << no_code << esc << true
                                                    << SCREEN_PHOTO << "" << false << 0;
        // Not consumed, in contrast with the Escape rows: without an android manufacturer neither
        // Key_Back nor code 94 counts as back.
        QTest::newRow("ios: back key code") << ios << SCREEN_PHOTO << back << no_code << none << false << SCREEN_PHOTO << ""
                                            << false << 0;
        QTest::newRow("ios: code 94") << ios << SCREEN_PHOTO << int(Qt::Key_unknown) << quint32(94) << none << false
                                      << SCREEN_PHOTO << "" << false << 0;
    }
    void back_key()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, screen);
        QFETCH(int, key);
        QFETCH(quint32, native);
        QFETCH(QString, text);
        QFETCH(bool, in_text);
        QFETCH(QString, expected_slug);
        QFETCH(QString, expected_call);
        QFETCH(bool, consumed);
        QFETCH(int, exits);
        Fixture f(manufacturer);
        // An empty name keeps the shell as it is after start-up, with no current screen.
        if (!screen.isEmpty())
            f.shell.change_screen(screen);
        // Drops the entries of the switch above, so that the first one left is the first call the
        // key caused.
        f.journal.clear();
        TraceCapture traces;
        QCOMPARE(f.lifecycle.key_down(key, native, text, in_text), consumed);
        // Keys typed into a field are not traced.
        QCOMPARE(traces.contains(QString("ev.keyCode: %1").arg(key)), !in_text);
        QCOMPARE(f.shell.current_slug(), expected_slug);
        // value(0) gives an empty string for an empty journal, which matches rows that expect no
        // call. Where the key changes screen, as from photo to intro, the first entry is the old
        // screen's clean_up; the new screen's calls after it are not compared.
        QCOMPARE(f.journal.value(0), expected_call);
        QCOMPARE(f.lifecycle.exit_calls, exits);
    }

    // While boxes are shown the back key closes the one shown last, as its cancel would (a
    // notice's one button only acknowledges it, so it is pressed); the screen stays. Boxes with
    // no way out of their own (the first start's language choice, the update's progress) keep
    // the key. With no box left the screen's own back runs.
    void back_key_closes_the_topmost_box_first()
    {
        Fixture f("Android");
        f.shell.change_screen(SCREEN_PHOTO);
        // The boxes are not passed to the shell: showing one is enough for the back key to find
        // it. The order of the show_message calls, not that of the declarations, decides which is
        // on top.
        SimpleMessageBox question;
        ConfirmMessageBox notice;
        QSignalSpy cancelled(&question, &SimpleMessageBox::cancel_event);
        QSignalSpy answered(&question, &SimpleMessageBox::ok_event);
        QSignalSpy acknowledged(&notice, &ConfirmMessageBox::ok_event);
        question.show_message("Retake?", "", "No", "Yes");
        notice.show_message("Saved", "", "Back");
        f.journal.clear();

        QVERIFY(f.lifecycle.key_down(Qt::Key_Back, 0));
        // The notice was shown last, so it goes first and the question under it stays. One key
        // press closes one box.
        QVERIFY(!notice.shown() && question.shown());
        QCOMPARE(acknowledged.count(), 1);
        QVERIFY(f.lifecycle.key_down(Qt::Key_Escape, 0, "\x1b"));
        QVERIFY(!question.shown());
        // Back must count as "No": cancel is sent once and ok not at all, so leaving a question
        // never agrees to it.
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(answered.count(), 0);
        QCOMPARE(f.shell.current_slug(), SCREEN_PHOTO);
        // No call reached the screen, so its own back did not run while a box was up.
        QVERIFY(f.journal.isEmpty());

        ManualClock clock;
        LanguageBox language(f.global);
        UpdateMessageBox update(clock);
        language.show_message();
        // Shown after the language box, so it is on top. The key is consumed and closes neither
        // box: a box that keeps the key also shields those below it.
        update.show_message("Updating", "");
        QVERIFY(f.lifecycle.key_down(Qt::Key_Back, 0));
        QVERIFY(update.shown() && language.shown());
        // With the update gone the language box is on top, and it must hold the key in its own
        // right.
        update.hide_message();
        QVERIFY(f.lifecycle.key_down(Qt::Key_Back, 0));
        QVERIFY(language.shown());
        language.hide_message();
        QCOMPARE(f.shell.current_slug(), SCREEN_PHOTO);
        QVERIFY(f.journal.isEmpty());

        // Now that no box is shown, the same key leaves the photo screen for home. It takes one
        // step only, so the app is not closed.
        QVERIFY(f.lifecycle.key_down(Qt::Key_Back, 0));
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
        QCOMPARE(f.lifecycle.exit_calls, 0);
    }

    // On a desktop Escape closes the topmost box first, from a focused field of it too (a form's
    // field is in its box); then the screen's own way back.
    void desktop_escape_closes_the_topmost_box_first()
    {
        Fixture f("Linux");
        f.shell.change_screen(SCREEN_SELECTION_VIDEO);
        SimpleMessageBox question;
        ConfirmMessageBox notice;
        QSignalSpy cancelled(&question, &SimpleMessageBox::cancel_event);
        question.show_message("Oes gyda ti gysylltiad gwe?", "", "Na", "Tria eto!");
        notice.show_message("Saved", "", "Back");
        f.journal.clear();
        // The last argument says that a text field has the focus. Without a box the row "desktop:
        // escape in a field" leaves this key unconsumed; here the box closes, so boxes are looked
        // at before the field's claim to Escape.
        QVERIFY(f.lifecycle.key_down(Qt::Key_Escape, 0, "\x1b", true));
        QVERIFY(!notice.shown() && question.shown());
        QVERIFY(f.lifecycle.key_down(Qt::Key_Escape, 0, "\x1b"));
        QVERIFY(!question.shown());
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(f.journal.isEmpty());
        // The third press finds no box and leaves the list for the home screen.
        QVERIFY(f.lifecycle.key_down(Qt::Key_Escape, 0, "\x1b"));
        QCOMPARE(f.shell.current_slug(), SCREEN_INTRO);
    }

    void deactivation_closes_on_android_only()
    {
        Fixture android("Android");
        android.shell.change_screen(SCREEN_INTRO);
        // On android losing the foreground is enough to close: the screen is cleaned up and the
        // app exits.
        android.lifecycle.deactivate();
        QCOMPARE(android.lifecycle.exit_calls, 1);
        QVERIFY(android.journal.contains("screen_intro.clean_up"));

        Fixture ios("iOS");
        ios.shell.change_screen(SCREEN_INTRO);
        ios.lifecycle.deactivate();
        QCOMPARE(ios.lifecycle.exit_calls, 0);
        // Deactivation left the shell running on iOS, so a real quit must still close it, with
        // exactly one exit.
        ios.lifecycle.quit_event();
        QCOMPARE(ios.lifecycle.exit_calls, 1);
    }

    void teardown_runs_once_and_releases_start_up()
    {
        Fixture f("Android");
        int startup_released = 0;
        // Work left over from start-up is handed to the shell, to be released when it closes.
        f.shell.set_startup_teardown([&] { ++startup_released; });
        f.shell.change_screen(SCREEN_VIDEO);
        TraceCapture traces;
        // Three ways to close come one after another: a direct call, the quit event and a
        // deactivation that on android closes too. Whichever is first does the work and the later
        // ones must find nothing left to do, hence the counts of 1 below.
        f.shell.clean_up();
        f.lifecycle.quit_event();
        f.lifecycle.deactivate();
        QCOMPARE(traces.lines.count("[Main clean_up]"), 1);
        QCOMPARE(f.journal.count("screen_video.clean_up"), 1);
        QCOMPARE(startup_released, 1);
        QCOMPARE(f.lifecycle.exit_calls, 1);
        // The key handler must be gone with the screen, or a late key would reach a shell that has
        // been taken down.
        QVERIFY(!f.lifecycle.has_key_handler());
        QVERIFY(!f.shell.current_screen());
    }

    void no_views_without_analytics()
    {
        QTemporaryDir dir;
        ScriptedMonitors monitors;
        GlobalObject global(monitors.factory());
        ManualLifecycle lifecycle;
        // Fixture makes analytics that are supported, so this test builds its own surroundings, in
        // the same order and with the shell last.
        RecordingAnalytics unsupported(false);
        QStringList journal;
        Main shell(Main::Services{global, lifecycle, &unsupported, "X",
                                  [&](const QString& n) { return std::make_unique<JournalScreen>(n, journal); },
                                  GlobalObject::Setup{dir.path(), "", QUrl(), QUrl()}});
        TraceCapture traces;
        // An empty callback is allowed: no texts are set, so the journal below has an init and no
        // setup_text.
        shell.init({});
        shell.change_screen(SCREEN_INTRO);
        QVERIFY(traces.contains("analytics supported: false"));
        // Neither the start view nor the screen's view was sent, though the screen itself was
        // opened as usual.
        QVERIFY(unsupported.views.isEmpty());
        QCOMPARE(journal, QStringList{"screen_intro.init"});
    }
};

// Runs with a QCoreApplication, so no display is needed. The include after it brings in the
// meta-object code for a Q_OBJECT class defined in a .cpp file; without it the test would not
// link.
QTEST_GUILESS_MAIN(TestMainShell)
#include "test_main_shell.moc"
