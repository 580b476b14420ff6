#pragma once

#include "platform/handle.h"
#include "shell/label_audit.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>

class Clock;
class GlobalObject;
class Main;

// The screenshot tour: once the home screen is up, shows every screen in Welsh and in English,
// lets each settle, and writes DIR/<screen name>-<language code>.png; then closes the app. With
// a reader, beside each picture goes DIR/accessible/<the same name>.txt: what a screen reader
// finds on that screen.
class Tour : public QObject {
    Q_OBJECT
public:
    static constexpr int DEFAULT_SETTLE_MS = 2500;

    struct Services {
        Main& shell;
        GlobalObject& global;
        Clock& clock;
        std::function<QImage()> grab;
        QString dir;
        int settle_ms = DEFAULT_SETTLE_MS;
        // The built games: the game host is shown once per game, DIR/screen_game-<key>-<language>.png
        // with its start panel, in the first language once more in play (-<key>-play-<language>),
        // and on a 4:3 tablet (-<key>-1024x768-<language>).
        QStringList games;
        // The window's size, and a way to set it (the tablet's pictures); without them the
        // tablet's stops are left out.
        std::function<QSize()> window_size;
        std::function<void(const QSize&)> resize_window;
        // The labels on show at a stop. Each one not drawn in the app's font, and at the end each
        // kind of label drawn at more than one size over the whole tour, is traced and fails it.
        std::function<QList<ShownLabel>()> labels;
        std::function<QString()> read_aloud;
        // Whether the views on show are still being built; a stop waits for them (up to
        // BUILD_WAIT_MS) before its picture.
        std::function<bool()> building;
    };
    static constexpr int BUILD_WAIT_MS = 10000;
    static constexpr int BUILD_POLL_MS = 50;
    // The tablet the games are shown on once more, held in landscape.
    static constexpr QSize TABLET{1024, 768};
    explicit Tour(Services services, QObject* parent = nullptr);

    // A language choice, so the first start's language box does not stop the tour.
    static void prepare_storage(const QString& storage_dir);

    // What a screen expects the one before it to have set (the song, the game).
    static void hand_over(GlobalObject& global, const QString& screen);

    // Waits for the home screen, then walks. finished(ok) comes before the app closes.
    void start();
    const QStringList& written() const { return written_; }

signals:
    void finished(bool ok);

private:
    struct Stop {
        QString screen;
        QString language;
        QString game;      // the game host's game
        bool play = false; // the same game, once its play has started
        QString pose;      // the same screen once its tour_<pose>() has run ("-" as "_"): DIR/<screen>-<pose>-<language>.png
        QSize window;      // the screen shown in a window of this size in landscape (none: the tour's own)
    };
    void begin();
    void next();
    void shoot();
    void write_picture();
    void resize_for(const Stop& stop);

    Services services_;
    QList<Stop> stops_;
    int at_ = -1;
    QString original_language_;
    QSize original_size_;
    QStringList written_;
    LabelSizes label_sizes_;
    bool ok_ = true;
    Handle settle_;
    int waited_ms_ = 0;
    QMetaObject::Connection waiting_;
};
