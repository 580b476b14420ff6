#pragma once

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/offline/kept_songs.h"
#include "core/screen_constants.h"
#include "platform/browser.h"
#include "platform/file_area.h"
#include "platform/http.h"
#include "platform/http_song_transfer.h"
#include "platform/manual_clock.h"
#include "screens/lists/screen_selection_game.h"
#include "screens/lists/screen_selection_story.h"
#include "screens/lists/screen_selection_video.h"
#include "support/scripted_monitor.h"
#include "support/screen_world.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QColor>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A row of a test catalogue: a video (link = video_link, link2 = video_link_android), a game
// (kind = game_type, link = game_url, link2 = android_url) or a story (link = story_url,
// link2 = android_url). picture: a file name under img/ ("" leaves the address empty).
struct Row {
    QString text;
    QString picture;
    QString link;
    QString link2;
    QString kind = QStringLiteral("internal");
};
// A show or a category: its name and rows.
struct Group {
    QString name;
    QList<Row> rows;
};

// The lists' surroundings in temporary folders: bundle, storage, the real content server, the
// app state with its scripted app-wide monitor, a manual clock and a recording browser.
struct ListWorld : ScreenWorld {
    RecordingBrowser browser;
    ScriptedMonitor* app_monitor = nullptr;
    HttpSongTransfer song_transfer;
    // The songs kept on the device, once keep_songs() made them; the video list shows marks then.
    std::unique_ptr<KeptSongs> kept;

    // "Apple" gives ios, "Android" android.
    bool start(const QString& language = "en", const QString& manufacturer = "Android", bool online = true)
    {
        app_monitor = start_world(language, manufacturer);
        if (!app_monitor)
            return false;
        set_online(online);
        return true;
    }
    void set_online(bool online) { app_monitor->report(online); }

    QUrl brand_url() const { return server.url("brand/"); }
    CatalogueList::Services list_services() { return {global, files, http, clock, &open_gate.gate}; }

    KeptSongs& keep_songs(qint64 budget = KeptSongs::DEFAULT_BUDGET)
    {
        kept = std::make_unique<KeptSongs>(KeptSongs::Services{files.storage, song_transfer, clock, budget});
        return *kept;
    }
    std::unique_ptr<ScreenSelectionVideo> video()
    {
        return std::make_unique<ScreenSelectionVideo>(ScreenSelectionVideo::Services{list_services(), kept.get()});
    }
    // A song the server serves as video/android/<name>, and its address.
    QString serve_song(const QString& name, int bytes)
    {
        [&] { QVERIFY(write_file(content_dir.path(), "video/android/" + name, QByteArray(bytes, 's'))); }();
        return server.url("video/android/" + name).toString();
    }
    std::unique_ptr<ScreenSelectionGame> game()
    {
        return std::make_unique<ScreenSelectionGame>(
            ScreenSelectionGame::Services{list_services(), browser, monitors.factory(), brand_url()});
    }
    std::unique_ptr<ScreenSelectionStory> story()
    {
        return std::make_unique<ScreenSelectionStory>(ScreenSelectionStory::Services{list_services(), browser});
    }

    // The shipped language catalogue.
    static QDomDocument texts(const QString& language)
    {
        QFile f(QStringLiteral(PIB_DATA_DIR "/xml/language_") + language + ".xml");
        return f.open(QIODevice::ReadOnly) ? Catalogue::parse(f.readAll()) : QDomDocument();
    }
    // setup_text in the world's language, then init.
    void open(Screen& screen)
    {
        screen.setup_text(texts(global.language()), global.language());
        screen.init();
    }

    QString picture_address(const QString& name) const
    {
        return name.isEmpty() ? QString() : server.url("img/" + name).toString();
    }
    static QString esc(const QString& s) { return s.toHtmlEscaped(); }

    void ship(const QString& name, const QString& xml)
    {
        QVERIFY(write_file(bundle_dir.path(), "xml/" + name + ".xml", xml.toUtf8()));
    }
    void ship_videos(const QList<Group>& shows, const QString& language = "en")
    {
        QString xml = "<videos><timestamp>1</timestamp>";
        for (const Group& show : shows) {
            xml += "<show name=\"" + esc(show.name) + "\">";
            for (const Row& r : show.rows)
                xml += "<video><video_title>t</video_title><video_desc>" + esc(r.text) + "</video_desc><video_img>" +
                       esc(picture_address(r.picture)) + "</video_img><video_link>" + esc(r.link) +
                       "</video_link><video_link_android>" + esc(r.link2) + "</video_link_android></video>";
            xml += "</show>";
        }
        ship(language + "-vod", xml + "</videos>");
    }
    void ship_games(const QList<Row>& games, const QString& language = "en")
    {
        QString xml = "<games><timestamp>0</timestamp>";
        for (const Row& r : games)
            xml += "<game><game_type>" + esc(r.kind) + "</game_type><game_name>" + esc(r.text) +
                   "</game_name><game_desc>about " + esc(r.text) + "</game_desc><game_img>" +
                   esc(picture_address(r.picture)) + "</game_img><game_url>" + esc(r.link) +
                   "</game_url><android_url>" + esc(r.link2) + "</android_url></game>";
        ship("game_" + language, xml + "</games>");
    }
    void ship_stories(const QList<Group>& categories, const QString& language = "en")
    {
        QString xml = "<storys><timestamp>0</timestamp>";
        for (const Group& c : categories) {
            xml += "<category name=\"" + esc(c.name) + "\">";
            for (const Row& r : c.rows)
                xml += "<story><story_name>" + esc(r.text) + "</story_name><story_desc>" + esc(r.text) +
                       "</story_desc><story_img>" + esc(picture_address(r.picture)) + "</story_img><story_url>" +
                       esc(r.link) + "</story_url><android_url>" + esc(r.link2) + "</android_url></story>";
            xml += "</category>";
        }
        ship("story_" + language, xml + "</storys>");
    }
    // n rows of plain videos / stories with shipped links.
    static QList<Row> rows(int n, const QString& prefix = "r")
    {
        QList<Row> out;
        for (int i = 0; i < n; ++i)
            out << Row{prefix + QString::number(i), {}, "/video/" + prefix + QString::number(i) + ".mp4",
                       "/video/" + prefix + QString::number(i) + ".mp4"};
        return out;
    }

    static QByteArray png(const QImage& image) { return png_bytes(image); }
    static QImage plain(QColor colour, QSize size = QSize(240, 180))
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    // A picture already in the storage cache (delivered at once).
    void store_picture(const QString& name, const QImage& image)
    {
        QVERIFY(write_file(storage_dir.path(), "img/" + name, png(image)));
    }
    // A picture the server serves (downloaded).
    void serve_picture(const QString& name, const QImage& image)
    {
        QVERIFY(write_file(content_dir.path(), "img/" + name, png(image)));
    }
    // The list's fallback pictures in the bundle.
    void ship_fallbacks(QColor video = Qt::blue, QColor other = Qt::darkGreen)
    {
        QVERIFY(write_file(bundle_dir.path(), "img/vid_default.jpg", png(plain(video))));
        QVERIFY(write_file(bundle_dir.path(), "img/img_default.jpg", png(plain(other))));
    }
    int gets(const QString& prefix)
    {
        int n = 0;
        for (const QString& line : server.log())
            if (line.startsWith("GET /" + prefix))
                ++n;
        return n;
    }
};

// A finger drag on the scroll area from (x, y) by dy, one frame apart, that ends where it moved to.
inline void drag(ManualClock& clock, IOSScrollArea& area, qreal x, qreal y, qreal dy)
{
    area.press(x, y);
    area.move(x, y + dy);
    clock.advance(Clock::FRAME_MS);
    area.release(x, y + dy);
}

inline QStringList asked(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy)
        out << call.at(0).toString();
    return out;
}
