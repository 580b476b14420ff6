/*
 * Opens real screens in an offscreen app window and taps their items by object name, checking
 * which recordings start and whether the screen changes. Each test builds its own App and feeds it
 * one row of a shared table. Time moves only when a test advances the manual clock, so the gap
 * between two taps is exact. The recording audio lists what was started, and that list is how a
 * spoken name is observed.
 */
#include "core/names/spoken_names.h"
#include "core/screen_constants.h"
#include "platform/audio/recording_audio.h"
#include "screens/lists/screen_selection_story.h"
#include "support/app_window.h"
#include "support/open_gate.h"

#include <QFont>
#include <QGuiApplication>
#include <QtTest>

using namespace ScreenConstants;

// Spoken names in the app's window offscreen, with its own screens, the shipped catalogues and
// their recordings, and the audio stand-in: the first tap on a home tile, a song, a game card or
// a book says its name in the current language, a second within the time opens it.
class TestNameTaps : public QObject {
    Q_OBJECT

    struct App : AppWindow {
        // The clock and files come from the AppWindow base, which is built first. SpokenNames is
        // given audio, so audio has to stay declared above it.
        RecordingAudio audio{files.bundle, clock};
        SpokenNames names{{audio, clock, files.bundle, files.storage}};
        OpenGate open_gate;
        // Closing here, in the derived destructor, takes the app down while audio, names and the
        // gate still exist. By the time the base destructor runs, those members are already gone.
        ~App() { close_app(); }

        bool open(const QString& screen, const QString& language)
        {
            // Starts from the window's own services and swaps in this test's audio, gate and
            // names, so the screens share the objects the tests inspect.
            ScreenServices s = services();
            s.audio = &audio;
            s.gate = &open_gate.gate;
            s.names = &names;
            return AppWindow::open(screen, language, s);
        }
        void tap(const QString& name, int nth) { AppWindow::tap(name, nullptr, nth); }
        // Opened: another screen, or the story list's leaving question.
        bool opened(const QString& from) const
        {
            if (shell->current_slug() != from)
                return true;
            // The cast gives null on a screen that is not the story list, so staying on such a
            // screen counts as not opened.
            auto* story = qobject_cast<ScreenSelectionStory*>(shell->current_screen());
            return story && story->msg_box()->shown();
        }
    };

    // One table serves all three tests. Several items can share an object name, and nth picks
    // among them, counting from 0.
    static void places()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opens"); // the screen it opens; "" the same (a question)
        QTest::newRow("home tile") << SCREEN_INTRO << "video_btn" << 0 << "en" << "Songs" << SCREEN_SELECTION_VIDEO;
        QTest::newRow("home tile, Welsh") << SCREEN_INTRO << "game_btn" << 0 << "cy" << "Gemau" << SCREEN_SELECTION_GAME;
        QTest::newRow("song") << SCREEN_SELECTION_VIDEO << "img_holder" << 1 << "en" << "Pitter Patter Rain" << SCREEN_VIDEO;
        QTest::newRow("song, Welsh") << SCREEN_SELECTION_VIDEO << "img_holder" << 0 << "cy" << "Lliwiau’r Enfys"
                                     << SCREEN_VIDEO;
        QTest::newRow("game card") << SCREEN_SELECTION_GAME << "download_btn" << 0 << "en" << "The Musical Pond" << SCREEN_GAME;
        QTest::newRow("book") << SCREEN_SELECTION_STORY << "download_btn" << 0 << "cy" << "Pib ar Lan y Môr" << "";
    }

private slots:
    void initTestCase() { QGuiApplication::setFont(QFont(QStringLiteral("Andika"))); }

    void first_tap_says_second_opens_data() { places(); }
    void first_tap_says_second_opens()
    {
        QFETCH(QString, screen);
        QFETCH(QString, item);
        QFETCH(int, nth);
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, opens);
        App app;
        QVERIFY(app.open(screen, language));
        app.tap(item, nth);
        // Comparing the whole list proves that the first tap started exactly one recording.
        QCOMPARE(app.audio.started, QStringList{"names/" + SpokenNames::key(language, name)});
        QVERIFY(!app.opened(screen));
        app.clock.advance(SpokenNames::SECOND_TAP_MS / 2);
        app.tap(item, nth);
        QVERIFY(app.opened(screen));
        // A book leaves the slug unchanged, because its second tap only brings up the question.
        QCOMPARE(app.shell->current_slug(), opens.isEmpty() ? screen : opens);
        // The name stopped as it opened.
        QVERIFY(!app.audio.playing(1));
    }

    void a_second_tap_too_late_says_it_again_data() { places(); }
    void a_second_tap_too_late_says_it_again()
    {
        QFETCH(QString, screen);
        QFETCH(QString, item);
        QFETCH(int, nth);
        QFETCH(QString, language);
        QFETCH(QString, name);
        App app;
        QVERIFY(app.open(screen, language));
        app.tap(item, nth);
        // One millisecond past the limit, the tap counts as a new first tap. The third tap follows
        // with no time passed, so it opens the item.
        app.clock.advance(SpokenNames::SECOND_TAP_MS + 1);
        app.tap(item, nth);
        QVERIFY(!app.opened(screen));
        QCOMPARE(app.audio.starts_of("names/" + SpokenNames::key(language, name)), 2);
        app.tap(item, nth);
        QVERIFY(app.opened(screen));
    }

    void switched_off_one_tap_opens_data() { places(); }
    void switched_off_one_tap_opens()
    {
        QFETCH(QString, screen);
        QFETCH(QString, item);
        QFETCH(int, nth);
        QFETCH(QString, language);
        App app;
        app.names.set_on(false);
        QVERIFY(app.open(screen, language));
        app.tap(item, nth);
        QVERIFY(app.opened(screen));
        // The emptiness check comes first because first() needs a list with something in it.
        // Opening a screen may start other sounds, just not a name.
        QVERIFY(app.audio.started.isEmpty() || !app.audio.started.first().startsWith("names/"));
    }
};

QTEST_MAIN(TestNameTaps)
#include "test_name_taps.moc"
