#include "core/catalogue/catalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real program's screenshot tour, headless, with what a screen reader finds on each of its
// screens beside each picture (read through Qt's accessibility interface): every box and
// control of every screen, both languages, the sign-in dialog, the photo booth's poses and
// every game, named, with no touch area left unnamed; and the names of the picture-only
// controls in each language from its catalogue.
class TestAppAccessible : public QObject {
    Q_OBJECT

    QTemporaryDir storage_;
    QString dir_;

    static QDomDocument catalogue(const QString& language)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
    QStringList reading(const QString& name) const
    {
        QFile f(dir_ + "/accessible/" + name + ".txt");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        dir_ = storage_.filePath("tour");
        QProcess app;
        // Long enough a settle for each screen's parts to come: the games start 1.3 s after
        // their screen, the photo booth's poses within a second.
        app.start(PIBAPP_BIN, {"--storage-dir", storage_.path(), "--content-url", "http://127.0.0.1:1/",
                               "--analytics-url", "", "--tour", dir_, "--tour-settle", "1500"});
        QVERIFY(app.waitForFinished(180000));
        QCOMPARE(app.exitCode(), 0);
    }

    // Beside every picture, its reading; in none a control without a name or a touch area of
    // no control.
    void every_screen_is_read_and_named()
    {
        const QStringList pictures = QDir(dir_).entryList({"screen_*.png"}, QDir::Files);
        // Each language: 6 screens, 5 photo booth steps, 3 sign-in steps, 5 games and the 5 on a
        // tablet, the song paused and the song that does not come, the grown-ups' gate and its
        // wrong answer, the video list keeping songs and asking for room; the 5 games in play in
        // Welsh.
        QCOMPARE(pictures.size(), 2 * (6 + 5 + 3 + 5 + 5 + 2 + 2 + 2) + 5);
        for (const QString& picture : pictures) {
            const QString name = picture.chopped(4);
            const QStringList lines = reading(name);
            QVERIFY2(!lines.isEmpty(), qPrintable(name));
            for (const QString& line : lines)
                QVERIFY2(!line.startsWith("NO "), qPrintable(name + ": " + line));
        }
    }

    // The names of controls that show no text come from the catalogue of the screen's language.
    void names_in_the_screens_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("lines"); // "Role: catalogue key", or "Role: =text"
        for (const char* language : {"cy", "en"}) {
            const QString l = QString::fromLatin1(language);
            QTest::addRow("%s home", language)
                << l << "screen_intro"
                << QStringList{"Button: signin_btn", "Button: lang_txt", "Button: photo_section_name",
                               "Button: video_section_name", "Button: game_section_name", "Button: story_section_name"};
            QTest::addRow("%s sign-in", language)
                << l << "screen_intro-signin"
                << QStringList{"Dialog: login_title", "EditableText: username_lbl", "EditableText: password_lbl",
                               "Button: register_btn"};
            for (const char* list : {"screen_selection_video", "screen_selection_game", "screen_selection_story"})
                QTest::addRow("%s %s", language, list) << l << QString::fromLatin1(list)
                                                       << QStringList{"Button: home_name", "Button: back_btn"};
            QTest::addRow("%s songs kept", language)
                << l << "screen_selection_video-keeping"
                << QStringList{"Button: kept_song_name", "Button: keeping_song_name 40", "Button: keep_song_name"};
            QTest::addRow("%s room for a song", language)
                << l << "screen_selection_video-full"
                << QStringList{"Dialog: keep_room_title", "Button: keep_remove_ok", "Button: cancel_txt"};
            QTest::addRow("%s photo booth", language)
                << l << "screen_photo"
                << QStringList{"Button: take_photo_name", "PageTab: camera_tab_name", "PageTab: stickers_tab_name",
                               "PageTab: share_tab_name", "Button: turn_photo_name", "Button: switch_camera_name"};
            QTest::addRow("%s stickers", language) << l << "screen_photo-stickers"
                                                   << QStringList{"Button: undo_name", "Button: sticker_name 14"};
            QTest::addRow("%s share options", language)
                << l << "screen_photo-options"
                << QStringList{"Dialog: share_tab_name", "Button: save_photo_name", "Button: email_friend_title"};
            QTest::addRow("%s e-mail form", language)
                << l << "screen_photo-email"
                << QStringList{"Dialog: email_friend_title", "EditableText: email_from_lbl", "EditableText: email_to_lbl",
                               "CheckBox: email_kelpo_submit", "Button: email_send"};
            QTest::addRow("%s video", language) << l << "screen_video" << QStringList{"Button: pause_name"};
            for (const char* game : {"wackaweed", "ballGame", "drumkit", "musicalPond", "presentersComposer"})
                QTest::addRow("%s %s", language, game)
                    << l << QString("screen_game-%1").arg(game) << QStringList{"Button: back_btn"};
        }
        // The games' own names, from their tables.
        QTest::newRow("cy drums") << "cy" << "screen_game-drumkit"
                                  << QStringList{"Button: =Drwm bas", "Button: =Symbal", "Button: =Drwm ochr"};
        QTest::newRow("en drums") << "en" << "screen_game-drumkit"
                                  << QStringList{"Button: =Bass drum", "Button: =Cymbal", "Button: =Snare drum"};
        QTest::newRow("cy pond") << "cy" << "screen_game-musicalPond" << QStringList{"Button: =Hwyaden", "Button: =Broga 2"};
        QTest::newRow("en pond") << "en" << "screen_game-musicalPond" << QStringList{"Button: =Duck", "Button: =Frog 2"};
        QTest::newRow("cy composer") << "cy" << "screen_game-presentersComposer"
                                     << QStringList{"Button: =Araf", "Button: =Stopio", "Button: =Rumpo, colofn 8"};
        QTest::newRow("en composer") << "en" << "screen_game-presentersComposer"
                                     << QStringList{"Button: =Fast", "Button: =Oska, column 3"};
        QTest::newRow("cy weeds in play") << "cy" << "screen_game-wackaweed-play" << QStringList{"Button: =Twll 1"};
        QTest::newRow("en weeds") << "en" << "screen_game-wackaweed" << QStringList{"Button: =Hole 1"};
        QTest::newRow("cy ball game") << "cy" << "screen_game-ballGame" << QStringList{"Slider: =Symud Pib"};
        QTest::newRow("en ball game") << "en" << "screen_game-ballGame" << QStringList{"Slider: =Move Pib"};
    }
    void names_in_the_screens_language()
    {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        QFETCH(QStringList, lines);
        const QDomDocument texts = catalogue(language);
        const QStringList read = reading(screen + "-" + language);
        for (const QString& line : lines) {
            const QString role = line.section(": ", 0, 0);
            const QString what = line.section(": ", 1);
            QString name;
            if (what.startsWith(u'='))
                name = what.mid(1);
            else
                name = Catalogue::text(texts, what.section(u' ', 0, 0));
            if (name.contains("%1"))
                name = name.arg(what.section(u' ', 1));
            QVERIFY2(!name.isEmpty(), qPrintable(line));
            QVERIFY2(read.contains(role + ": " + name), qPrintable(screen + ": no " + role + ": " + name + "\n" + read.join('\n')));
        }
    }
};

QTEST_GUILESS_MAIN(TestAppAccessible)
#include "test_app_accessible.moc"
