// The catalogues shipped in data/xml: formats, key sets, fixed texts and the links between them.
#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <QtTest>

#include <array>

namespace {

// Ends with a slash, so paths are appended without one of their own. Its three slashes are also
// the base for the depth checks below, which count the slashes of a whole address against it.
const QString kServer = QStringLiteral("http://127.0.0.1:8765/");

// Takes the catalogue name without folder or extension. A file that can't be opened and an empty
// one both give an empty array, which parses() reports as "missing or empty".
QByteArray read_bytes(const QString& name)
{
    // PIB_DATA_DIR has to be a string literal supplied by the build, because it is joined to the
    // next literal at compile time.
    QFile f(QStringLiteral(PIB_DATA_DIR "/xml/") + name + QStringLiteral(".xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Parsed the way the app parses a catalogue; a null document when unreadable.
QDomDocument load(const QString& name)
{
    QDomDocument doc;
    // Both an empty read and malformed XML end here, and the reason is dropped. parses() therefore
    // parses the bytes itself, so that it can report the message and line.
    if (!doc.setContent(read_bytes(name)))
        return {};
    return doc;
}

// Takes the first element of that name at any depth. An absent key, an empty element and a null
// document all give an empty string, so a test that expects empty text relies on language_keys()
// to prove that the key exists.
QString text(const QDomDocument& doc, const QString& key)
{
    return doc.elementsByTagName(key).item(0).toElement().text();
}

// Looks at direct children only, unlike text(). A missing field reads as empty, which is why
// callers test required fields for being non-empty.
QString field(const QDomElement& row, const QString& name)
{
    return row.firstChildElement(name).text();
}

// Direct children with this tag, in document order; siblings with other tags are skipped. Rows
// nested deeper are left out, where elementsByTagName would include them.
QList<QDomElement> child_rows(const QDomElement& parent, const QString& name)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        out << e;
    return out;
}

// An HTML description must arrive as text: markup written outside CDATA would parse as elements.
bool is_html_text(const QDomElement& row, const QString& name)
{
    const QDomElement e = row.firstChildElement(name);
    // Markup inside CDATA is plain characters and creates no child element, so any child element
    // means that it was written outside. The field must also exist and hold more than white space.
    return !e.isNull() && e.firstChildElement().isNull() && !e.text().trimmed().isEmpty();
}

// Folder and file name of a picture address: its place in the bundle and the cache.
QString cache_path(const QString& url)
{
    // A negative section index counts from the right: an address ending in /img/vid_a.png gives
    // img/vid_a.png. Addresses that differ only further left give the same path, so the tests
    // compare these paths to find clashes.
    return url.section(QLatin1Char('/'), -2);
}

// Accepts only a picture directly inside the server's img folder. kServer has three slashes, so
// the address must have exactly four; without that count, a folder placed between the server and
// img would still pass the first two conditions.
bool is_picture(const QString& url, const QString& prefix)
{
    return url.startsWith(kServer) && cache_path(url).startsWith(QStringLiteral("img/") + prefix)
        && url.count(QLatin1Char('/')) == kServer.count(QLatin1Char('/')) + 1;
}

// The exact key set for both languages: language_keys() fails on a missing key and on an extra
// one. A key added to or removed from the catalogues must change here and in both files together.
// The timestamp and season elements are handled apart and don't belong in this list.
const QStringList kLanguageKeys{
    // start-up
    "update_title", "update_msg", "update_lang", "update_video", "update_story", "update_games",
    "update_promos",
    // home
    "lang_txt", "welcome_txt", "signin_btn", "signout_btn",
    // shared
    "back_btn", "download_txt", "play_txt", "cancel_txt", "ok_txt", "no_connection_title",
    "no_connection_txt", "no_connection_again",
    // video screen
    "video_stuck_title", "video_stuck_txt",
    // story leaving box
    "leaving_title_ios", "leaving_title_android", "leaving_txt", "leaving_cancel", "leaving_ok",
    // photo booth
    "double_tap", "lose_photo_title", "lose_photo", "no_camera_title", "no_camera_msg",
    "no_camera_confirm", "saved_success_title", "saved_success_txt", "saved_success_ok",
    "saved_failed_title", "saved_failed_txt", "saved_failed_ok", "email_sent_title",
    "email_sent_msg", "email_sent_confirm",
    // e-mail form
    "email_friend_title", "email_from_lbl", "email_to_lbl", "email_sub_lbl", "email_msg_lbl",
    "email_to_txt", "email_from_txt", "email_sub_txt", "email_msg_txt", "email_kelpo_submit",
    "email_send", "email_invalid", "email_failed", "email_uploading",
    // sign-in dialog
    "login_title", "username_lbl", "password_lbl", "username_default", "password_default",
    "register_btn", "loginerror_occurred", "loginerror_no_connection", "loginerror_not_found",
    "loginerror_wait_minute", "loginerror_wait_minutes",
    // carried, not read
    "intro_txt", "watch_txt", "initial_message", "message_lbl", "message_send",
    // what screen readers call the controls that show no text
    "photo_section_name", "video_section_name", "game_section_name", "story_section_name", "home_name",
    "camera_tab_name", "stickers_tab_name", "share_tab_name", "take_photo_name", "your_photo_name",
    "turn_photo_name", "switch_camera_name", "undo_name", "sticker_name", "save_photo_name", "pause_name",
    // the grown-ups' gate
    "gate_title", "gate_question", "gate_wrong", "gate_close_name", "gate_digit_1", "gate_digit_2", "gate_digit_3",
    "gate_digit_4", "gate_digit_5", "gate_digit_6", "gate_digit_7", "gate_digit_8", "gate_digit_9",
    // the video list's songs kept on the device: the marks' names and the boxes
    "keep_song_name", "waiting_song_name", "keeping_song_name", "paused_song_name", "kept_song_name",
    "keep_room_title", "keep_room_txt", "keep_remove_title", "keep_remove_txt", "keep_remove_ok",
    "keep_too_big_title", "keep_too_big_txt", "keep_too_big_ok"};

// The order matters. games_data() pairs entry i with its own row i, and games() expects the same
// order in the catalogue. promos() uses the list only to look up whether a game exists.
const QStringList kGameIds{"musicalPond", "presentersComposer", "wackaweed", "ballGame", "drumkit"};

} // namespace

// Qt Test runs each private slot as a test; one with a partner named with _data runs once per row
// of that partner. The tests keep no state between them: each reads its files again, so they can
// run alone or in any order. parses() covers the raw bytes and the timestamps, and the others look
// at content through load().
class TestShippedCatalogues : public QObject {
    Q_OBJECT
private slots:
    // One row for the version list and five for each language, eleven in all. The timestamps here
    // must agree with the files and with the table in versions().
    void parses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("timestamp"); // -1: no timestamp element
        QTest::newRow("versions") << "versions" << "versions" << -1;
        // The loop variable is a QString on purpose: each literal is converted, so the additions
        // below join strings. With auto it would be a char pointer, and adding that to a literal
        // does not compile.
        for (const QString lang : {"en", "cy"}) {
            const auto row = [&](const QString& name, const char* root, int ts) {
                QTest::newRow(qPrintable(name)) << name << QString::fromLatin1(root) << ts;
            };
            row("language_" + lang, "language", 0);
            // The video catalogue puts the language first, as in en-vod, while the others put it
            // last, as in game_en.
            row(lang + "-vod", "videos", 42);
            row("game_" + lang, "games", 0);
            row("story_" + lang, "storys", 0);
            row("promo_" + lang, "promos", 0);
        }
    }
    // Checks run from the bytes upwards: present, no byte order mark, well-formed, right root,
    // valid UTF-8, then the timestamp. The round trip through QString exposes invalid UTF-8,
    // because bad bytes decode to a replacement character that encodes differently.
    void parses()
    {
        QFETCH(QString, name);
        QFETCH(QString, root);
        QFETCH(int, timestamp);
        const QByteArray bytes = read_bytes(name);
        QVERIFY2(!bytes.isEmpty(), "missing or empty");
        QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "byte order mark");
        QDomDocument doc;
        QString error;
        int line = 0;
        QVERIFY2(doc.setContent(bytes, &error, &line), qPrintable(QStringLiteral("%1 at line %2").arg(error).arg(line)));
        QCOMPARE(doc.documentElement().tagName(), root);
        // Read back from UTF-8 unchanged: no stray encoding in the file.
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);

        const QDomNodeList stamps = doc.elementsByTagName("timestamp");
        // The version list has no timestamp of its own, so for it the test ends once that is
        // confirmed.
        if (timestamp < 0) {
            QCOMPARE(stamps.size(), 0);
            return;
        }
        // Exactly one in the whole document, and directly under the root. versions() reads it with
        // text(), which takes the first match at any depth, so a second one inside a row could be
        // read in its place.
        QCOMPARE(stamps.size(), 1);
        QVERIFY(stamps.item(0).parentNode() == doc.documentElement());
        // toInt() gives 0 on failure, and 0 is the expected value for most catalogues. Without
        // this flag, a blank or garbled timestamp would pass the comparison.
        bool ok = false;
        QCOMPARE(stamps.item(0).toElement().text().toInt(&ok), timestamp);
        QVERIFY(ok);
    }

    void language_keys_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("cy") << "cy";
    }
    // Collects the tags of the root's children, then compares them with kLanguageKeys as a set, so
    // the order in the file is free.
    void language_keys()
    {
        QFETCH(QString, lang);
        const QDomDocument doc = load("language_" + lang);
        QVERIFY(!doc.isNull());

        bool ok = false;
        QVERIFY(text(doc, "season").toInt(&ok) >= 1);
        QVERIFY(ok);
        QCOMPARE(doc.elementsByTagName("season").size(), 1);

        QSet<QString> keys;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // These two are numbers, not texts. The season is checked just above and the timestamp
            // in parses().
            if (e.tagName() == "timestamp" || e.tagName() == "season")
                continue;
            // Has to be tested while collecting: a set would swallow the repeat, and the
            // comparison below would not notice it.
            QVERIFY2(!keys.contains(e.tagName()), qPrintable("twice: " + e.tagName()));
            QVERIFY2(e.firstChildElement().isNull(), qPrintable("not plain text: " + e.tagName()));
            keys << e.tagName();
        }
        // Set subtraction in both directions gives the failure message: wanted minus keys is
        // missing, keys minus wanted is extra.
        const QSet<QString> wanted(kLanguageKeys.begin(), kLanguageKeys.end());
        QVERIFY2(keys == wanted, qPrintable(QStringLiteral("missing: %1; extra: %2")
                                                .arg(QStringList((wanted - keys).values()).join(' '),
                                                     QStringList((keys - wanted).values()).join(' '))));
        // Keys are looked up anywhere in the document: none may also be a field name elsewhere.
        for (const QString& key : kLanguageKeys)
            QVERIFY2(doc.elementsByTagName(key).size() == 1, qPrintable(key));
    }

    // Each row holds one key with its exact text in both languages. This is a selection; keys
    // without a row are checked only for presence, in language_keys().
    void language_texts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("cy");
        // The literals contain accented letters and curly quotes, so they are decoded explicitly
        // as UTF-8.
        const auto row = [](const char* key, const char* en, const char* cy) {
            QTest::newRow(key) << QString::fromUtf8(key) << QString::fromUtf8(en) << QString::fromUtf8(cy);
        };
        row("update_title", "Updating", "Diweddaru");
        // Empty is the expected text here, in both languages. Nothing is trimmed in the
        // comparison, so the trailing spaces and the single space in some rows below are part of
        // what is checked.
        row("update_msg", "", "");
        row("update_lang", "updating text...", "llwytho disgrifiad...");
        row("update_video", "updating videos...", "llwytho fideo...");
        row("update_story", "updating story...", "llwytho stori...");
        row("update_games", "updating games... ", "llwytho gemau... ");
        row("update_promos", "updating promos...", "llwytho lluniau...");
        row("lang_txt", "Cymraeg", "English");
        row("welcome_txt", "Welcome back:", "Croeso nôl");
        row("signin_btn", "Sign in", "Logio mewn");
        row("signout_btn", "Sign out", "Logio allan");
        row("back_btn", "Back", "Nôl");
        row("no_connection_txt", "No internet connection detected", "Methu cysylltu gyda’r we");
        row("video_stuck_title", "The song isn’t coming", "Dydy’r gân ddim yn dod");
        row("video_stuck_txt", "It is taking too long. Shall we try again?", "Mae’n cymryd rhy hir. Wyt ti eisiau trio eto?");
        row("leaving_txt", "Are you sure you want to leave this app?", "Wyt ti'n siŵr dy fod ti am adael yr ap?");
        row("lose_photo", "Are you sure you want to retake the photo? You will lose your current image! ",
            "Wyt ti wir eisiau tynnu llun arall? Fe fyddi di'n colli’r llun yma!");
        row("saved_failed_txt", "Sorry, an error has occurred, the Pib app needs permission to access your gallery.",
            "Does dim caniatâd gan ap Pib i arbed lluniau ar dy ddyfais.");
        row("email_msg_txt", "", "");
        row("email_invalid", "Is the email address valid?", "Yw’r cyfeiriad e-bost yn gywir? Tria eto!");
        row("email_failed", "Oh no, something has gone wrong.", "O na! Mae rhywbeth o’i le.");
        row("password_default", "", " ");
        row("loginerror_not_found", "Username and password not found", "Methu dod o hyd i’r enw defnyddiwr");
        row("loginerror_wait_minute", "Too many tries – please wait a minute.",
            "Gormod o gynigion – arhosa funud, os gweli di’n dda.");
        // The number stays on the line of its unit (a no-break space).
        row("loginerror_wait_minutes", "Too many tries – please wait %1\u00a0minutes.",
            "Gormod o gynigion – arhosa %1\u00a0munud, os gweli di’n dda.");
        row("photo_section_name", "Photos", "Lluniau");
        row("video_section_name", "Songs", "Caneuon");
        row("game_section_name", "Games", "Gemau");
        row("story_section_name", "Stories", "Straeon");
        row("home_name", "Home", "Hafan");
        row("camera_tab_name", "Camera", "Camera");
        row("stickers_tab_name", "Stickers", "Sticeri");
        row("share_tab_name", "Share", "Rhannu");
        row("take_photo_name", "Take a photo", "Tynnu llun");
        row("your_photo_name", "Your photo", "Dy lun di");
        row("turn_photo_name", "Turn the picture round", "Troi’r llun");
        row("switch_camera_name", "Switch camera", "Newid camera");
        row("undo_name", "Undo", "Dadwneud");
        // The %1 is a placeholder and must survive translation; a text that lost it would no
        // longer equal its row.
        row("sticker_name", "Sticker %1", "Sticer %1");
        row("save_photo_name", "Save the photo", "Cadw’r llun");
        row("pause_name", "Pause", "Saib");
        // The gate speaks to a grown-up: "chi" in Welsh. The numbers as said when counting.
        row("gate_title", "For grown-ups", "Ar gyfer oedolion");
        row("gate_question", "Tap these numbers in order:", "Pwyswch ar y rhifau yn y drefn hon:");
        row("gate_wrong", "Not quite – try again.", "Ddim yn hollol – triwch eto.");
        row("gate_close_name", "Close", "Cau");
        const char* en_digits[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
        const char* cy_digits[] = {"un", "dau", "tri", "pedwar", "pump", "chwech", "saith", "wyth", "naw"};
        for (int i = 0; i < 9; ++i) {
            // Keys count from 1 and the arrays from 0: i = 0 gives gate_digit_1 with "one" and
            // "un", i = 8 gives gate_digit_9 with "nine" and "naw". The named array keeps the
            // characters alive while row() uses the pointer.
            const QByteArray key = "gate_digit_" + QByteArray::number(i + 1);
            row(key.constData(), en_digits[i], cy_digits[i]);
        }
        // Each with its place for the share or the song's title in both languages.
        row("keeping_song_name", "Downloading this song: %1 per cent", "Wrthi’n lawrlwytho’r gân hon: %1 y cant");
        row("paused_song_name", "Download stopped at %1 per cent: tap to carry on",
            "Wedi stopio ar %1 y cant: clicia i barhau");
        row("keep_room_txt", "Remove the oldest kept song, “%1”, to make room?",
            "Dileu’r gân hynaf a gadwyd, “%1”, i wneud lle?");
        row("keep_remove_txt", "“%1” will need the internet again.", "Bydd angen y we eto i wylio “%1”.");
    }
    void language_texts()
    {
        QFETCH(QString, key);
        QFETCH(QString, en);
        QFETCH(QString, cy);
        QCOMPARE(text(load("language_en"), key), en);
        QCOMPARE(text(load("language_cy"), key), cy);
    }

    // Ties three things together for each row: the table below, the number in the version list and
    // the timestamp inside the catalogue it names. Raising a catalogue's timestamp therefore means
    // changing both files, this table and parses_data(). The promo catalogues have a timestamp but
    // no row here.
    void versions()
    {
        const QDomDocument doc = load("versions");
        QVERIFY(!doc.isNull());
        // Each row gives the version of the catalogue that ships, so an online start against the
        // shipped content fetches the version list and nothing else.
        const QList<QPair<QString, int>> expected{{"language_en", 0}, {"language_cy", 0}, {"en-vod", 42},
                                                  {"cy-vod", 42},     {"story_en", 0},    {"story_cy", 0},
                                                  {"game_en", 0},     {"game_cy", 0}};
        const QDomNodeList rows = doc.elementsByTagName("version");
        // A failed QCOMPARE returns from the test, so past this point expected[i] stays within
        // range. Rows are compared by position, so their order in the file counts as well.
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QDomElement row = rows.item(i).toElement();
            QCOMPARE(row.attribute("xml"), expected[i].first);
            // Needed for the same reason as in parses(): a missing attribute would convert to 0,
            // which is the right answer for six of the eight rows.
            bool ok = false;
            QCOMPARE(row.attribute("timestamp").toInt(&ok), expected[i].second);
            QVERIFY(ok);
            // Loaded by the name found in the file, which proves that the entry leads to a
            // catalogue that can be parsed.
            const QDomDocument catalogue = load(row.attribute("xml"));
            QVERIFY2(!catalogue.isNull(), "names a catalogue that does not ship");
            QCOMPARE(text(catalogue, "timestamp").toInt(), expected[i].second);
        }
    }

    void videos_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("cy") << "cy";
    }
    // The first show must hold three songs with local paths and the second four with server
    // addresses. The position of the show decides which rule applies, not its name, so swapping
    // the two shows fails.
    void videos()
    {
        QFETCH(QString, lang);
        const QDomDocument doc = load(lang + "-vod");
        const QDomNodeList shows = doc.elementsByTagName("show");
        QCOMPARE(shows.size(), 2);
        QSet<QString> pictures;
        for (int s = 0; s < 2; ++s) {
            const QDomElement show = shows.item(s).toElement();
            QVERIFY(!show.attribute("name").trimmed().isEmpty());
            const QList<QDomElement> videos = child_rows(show, "video");
            QCOMPARE(videos.size(), s == 0 ? 3 : 4);
            for (const QDomElement& v : videos) {
                const QString title = field(v, "video_title");
                QVERIFY(!title.trimmed().isEmpty());
                QVERIFY2(is_html_text(v, "video_desc"), qPrintable(title));
                const QString img = field(v, "video_img");
                QVERIFY2(is_picture(img, "vid_"), qPrintable(img));
                // Collected by cache path, not by full address, so two songs whose pictures would
                // share a cache entry leave the set short of seven at the end.
                pictures << cache_path(img);
                const QString ios = field(v, "video_link");
                const QString android = field(v, "video_link_android");
                if (s == 0) {
                    // Shipped: plays offline.
                    QVERIFY2(ios.startsWith("/video/") && ios.endsWith(".mp4"), qPrintable(ios));
                    QCOMPARE(android, ios);
                } else {
                    // Streamed: an HLS playlist in a folder of its own, an MP4 under video/android/.
                    QVERIFY2(ios.startsWith(kServer + "video/") && ios.endsWith("/index.m3u8")
                                 && ios.count('/') == kServer.count('/') + 2,
                             qPrintable(ios));
                    // Two slashes more than kServer, five in all: one after video and one after
                    // android. The MP4 lies directly in that folder.
                    QVERIFY2(android.startsWith(kServer + "video/android/") && android.endsWith(".mp4")
                                 && android.count('/') == kServer.count('/') + 2,
                             qPrintable(android));
                    // The playlist's folder and the MP4's base name must match: a folder song_a
                    // goes with song_a.mp4, whose last four characters are cut off. The check
                    // above has established the .mp4 ending, so chopped(4) removes just that and
                    // never more than the name holds.
                    QCOMPARE(ios.section('/', -2, -2), android.section('/', -1).chopped(4));
                }
            }
        }
        QCOMPARE(pictures.size(), 7); // one thumbnail per song, none shared in the cache
    }

    // Same songs, same order, same addresses; only the words differ.
    void videos_match_across_languages()
    {
        const QDomNodeList en = load("en-vod").elementsByTagName("video");
        const QDomNodeList cy = load("cy-vod").elementsByTagName("video");
        // Only equality is tested here; that there are seven songs in two shows is established by
        // videos() for each language. Equal sizes let one index serve both lists below.
        QCOMPARE(en.size(), cy.size());
        for (int i = 0; i < en.size(); ++i) {
            const QDomElement e = en.item(i).toElement();
            const QDomElement c = cy.item(i).toElement();
            for (const char* f : {"video_img", "video_link", "video_link_android"})
                QCOMPARE(field(c, f), field(e, f));
            // A description copied over without translation would be equal and fails. Titles are
            // not compared.
            QVERIFY(field(c, "video_desc") != field(e, "video_desc"));
        }
    }

    // Makes ten rows, one per game and language. In each entry, columns 0 and 1 are the English
    // and Welsh names and column 2 is the picture, common to both. The entries must stay in the
    // order of kGameIds.
    void games_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        const QList<std::array<const char*, 3>> rows{
            {"The Musical Pond", "Pwll Cerdd", "img/game_pond.png"},
            {"Composer Pib", "Cyfansoddwr Pib", "img/band_composer.png"},
            {"Wack a weed", "Chwalu Chwyn", "img/game_wack_weed.png"},
            {"Pib Beach Ball", "Pêl Pib", "img/game_ball.png"},
            {"Drum Kit", "Drymiau", "img/game_drumkit.png"}};
        // With i = 1 and l = 1 the row is called "presentersComposer cy" and carries index 1, the
        // name from column 1 and img/band_composer.png.
        for (int i = 0; i < rows.size(); ++i)
            for (int l = 0; l < 2; ++l)
                QTest::addRow("%s %s", qPrintable(kGameIds[i]), l ? "cy" : "en")
                    << (l ? "cy" : "en") << i << QString::fromUtf8(rows[i][l]) << QString::fromUtf8(rows[i][2]);
    }
    // The count is checked before the index is used, so each row finds its game by position. Both
    // platform fields must hold the same id from kGameIds.
    void games()
    {
        QFETCH(QString, lang);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, picture);
        const QDomNodeList games = load("game_" + lang).elementsByTagName("game");
        QCOMPARE(games.size(), kGameIds.size());
        const QDomElement g = games.item(index).toElement();
        QCOMPARE(field(g, "game_type"), QString("internal"));
        QCOMPARE(field(g, "game_name"), name);
        QCOMPARE(field(g, "game_url"), kGameIds[index]);
        QCOMPARE(field(g, "android_url"), kGameIds[index]);
        // The full address is compared. is_picture() would not suit, since the file names do not
        // share one prefix: four start with game_ and one with band_.
        QCOMPARE(field(g, "game_img"), kServer + picture);
        QVERIFY(is_html_text(g, "game_desc"));
    }

    void stories_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("cy") << "cy";
    }
    // Expects one named category with four stories directly inside it. Names and pictures go into
    // sets, whose sizes at the end show whether any was repeated.
    void stories()
    {
        QFETCH(QString, lang);
        const QDomDocument doc = load("story_" + lang);
        const QDomNodeList categories = doc.elementsByTagName("category");
        QCOMPARE(categories.size(), 1);
        const QDomElement category = categories.item(0).toElement();
        QVERIFY(!category.attribute("name").trimmed().isEmpty());
        const QList<QDomElement> stories = child_rows(category, "story");
        QCOMPARE(stories.size(), 4);
        QSet<QString> names, pictures;
        for (const QDomElement& s : stories) {
            const QString name = field(s, "story_name");
            QVERIFY(!name.trimmed().isEmpty());
            QVERIFY2(!name.contains("::"), qPrintable(name)); // promos name a story after "::"
            names << name;
            QVERIFY2(is_html_text(s, "story_desc"), qPrintable(name));
            const QString img = field(s, "story_img");
            QVERIFY2(is_picture(img, "story_"), qPrintable(img));
            pictures << cache_path(img);
            // Strict mode makes a malformed address invalid. The default tolerant mode would
            // quietly repair some mistakes, such as a bare space, and hide them from the isValid()
            // checks below.
            const QUrl ios(field(s, "story_url"), QUrl::StrictMode);
            const QUrl android(field(s, "android_url"), QUrl::StrictMode);
            QVERIFY2(ios.isValid() && ios.scheme() == "https" && !ios.host().isEmpty(), qPrintable(ios.toString()));
            // The Android address must also carry a query part, which is not asked of the other
            // one.
            QVERIFY2(android.isValid() && android.scheme() == "https" && android.hasQuery(),
                     qPrintable(android.toString()));
        }
        // Names must be unique because a promo refers to its story by name alone.
        QCOMPARE(names.size(), 4);
        QCOMPARE(pictures.size(), 4);
    }

    void stories_match_across_languages()
    {
        const QDomNodeList en = load("story_en").elementsByTagName("story");
        const QDomNodeList cy = load("story_cy").elementsByTagName("story");
        QCOMPARE(en.size(), cy.size());
        for (int i = 0; i < en.size(); ++i) {
            const QDomElement e = en.item(i).toElement();
            const QDomElement c = cy.item(i).toElement();
            for (const char* f : {"story_img", "story_url", "android_url"})
                QCOMPARE(field(c, f), field(e, f));
            // Names differ between languages, so a promo has to use the name from its own
            // language's catalogue; promos() looks it up there.
            QVERIFY(field(c, "story_name") != field(e, "story_name"));
        }
    }

    void promos_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("cy") << "cy";
    }
    // First gathers the valid targets from the same language's video and story catalogues, then
    // splits each promo action into type and argument and looks the argument up. Renaming a story
    // or moving a song without updating the promos fails here.
    void promos()
    {
        QFETCH(QString, lang);
        QSet<QString> ios_videos, android_videos, story_names;
        const QDomNodeList videos = load(lang + "-vod").elementsByTagName("video");
        for (int i = 0; i < videos.size(); ++i) {
            ios_videos << field(videos.item(i).toElement(), "video_link");
            android_videos << field(videos.item(i).toElement(), "video_link_android");
        }
        const QDomNodeList stories = load("story_" + lang).elementsByTagName("story");
        for (int i = 0; i < stories.size(); ++i)
            story_names << field(stories.item(i).toElement(), "story_name");

        const QDomNodeList promos = load("promo_" + lang).elementsByTagName("promo");
        QCOMPARE(promos.size(), 2);
        QStringList types;
        for (int i = 0; i < promos.size(); ++i) {
            const QDomElement p = promos.item(i).toElement();
            QVERIFY(!field(p, "promo_name").trimmed().isEmpty());
            QVERIFY(!field(p, "promo_btn").trimmed().isEmpty());
            QVERIFY2(is_picture(field(p, "promo_img"), "promo_"), qPrintable(field(p, "promo_img")));

            for (const char* f : {"promo_action", "promo_action_android"}) {
                const QDomElement action = p.firstChildElement(f);
                // Either action may be absent and is then skipped. The checks after the loop
                // settle which ones the two promos must have.
                if (action.isNull())
                    continue;
                const bool android = QByteArray(f).endsWith("android");
                const QString value = action.text();
                // Exactly one separator. The colon in a web address is followed by slashes, not by
                // a second colon, so an address in the argument adds nothing to the count. An
                // action without an argument still needs it, as in "camera::".
                QVERIFY2(value.count("::") == 1, qPrintable(value));
                const QString type = value.section("::", 0, 0);
                // Everything after the separator: "story::Name" gives type "story" and argument
                // "Name". The argument must match a catalogue entry exactly, including case.
                const QString arg = value.section("::", 1);
                // Recorded from promo_action only, so a promo with links for both platforms counts
                // once in the list compared below.
                if (!android)
                    types << type;
                if (type == "video")
                    QVERIFY2((android ? android_videos : ios_videos).contains(arg), qPrintable(value));
                else if (type == "story")
                    QVERIFY2(story_names.contains(arg), qPrintable(value));
                else if (type == "game")
                    QVERIFY2(kGameIds.contains(arg), qPrintable(value));
                else
                    QVERIFY2(type == "camera" && arg.isEmpty(), qPrintable(value));
            }
        }
        // A streamed song with a link per platform, then an e-book.
        QCOMPARE(types, QStringList({"video", "story"}));
        const QDomElement song = promos.item(0).toElement();
        QVERIFY(field(song, "promo_action").startsWith("video::http://"));
        QVERIFY(field(song, "promo_action_android").startsWith("video::http://"));
        // The story promo has a single action, so its Android element must be absent and not
        // merely empty.
        QVERIFY(promos.item(1).firstChildElement("promo_action_android").isNull());
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because a Q_OBJECT class defined in a source file needs its generated code in the same
// unit.
QTEST_GUILESS_MAIN(TestShippedCatalogues)
#include "test_shipped_catalogues.moc"
