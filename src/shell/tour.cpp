/*
 * Walks a fixed list of stops and saves a picture of each, with optional checks of the labels and
 * a text file for screen readers. The constructor builds stops_, next() sets up the stop at at_,
 * and after the settling time shoot() writes it and calls next() again. Pose and play stops act on
 * the screen already showing, so they must come right after the stop that opened it. A failure
 * clears ok_ but does not end the walk; the result goes out with finished() at the end.
 */
#include "shell/tour.h"

#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/clock.h"
#include "platform/key_value_store.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace ScreenConstants;

Tour::Tour(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    // Language is the outer loop, so the walk changes language once and not at every screen.
    for (const QString& language : {GlobalObject::LANG_CY, GlobalObject::LANG_EN})
        for (const QString& screen : all()) {
            // With no games given, the game screen gets a single plain stop and shows the game
            // that hand_over() names.
            if (screen != SCREEN_GAME || services_.games.isEmpty()) {
                stops_ << Stop{screen, language, {}, false};
                // The photo booth once more with a photo and stickers on it, then its share step:
                // the options, the photo saved to the gallery, the e-mail form filled in, and
                // the form after a failed send.
                if (screen == SCREEN_PHOTO)
                    for (const char* pose : {"stickers", "options", "saved", "email", "email-failed"})
                        stops_ << Stop{screen, language, {}, false, QString::fromLatin1(pose)};
                // The video list with a song kept on the device and one on its way, then with the
                // question a full budget asks.
                if (screen == SCREEN_SELECTION_VIDEO)
                    for (const char* pose : {"keeping", "full"})
                        stops_ << Stop{screen, language, {}, false, QString::fromLatin1(pose)};
                // The video screen paused (double tap), then its question when a song shows no
                // picture by the deadline.
                if (screen == SCREEN_VIDEO)
                    for (const char* pose : {"paused", "stuck"})
                        stops_ << Stop{screen, language, {}, false, QString::fromLatin1(pose)};
                // The grown-ups' gate before a book's store page, and after a wrong answer.
                if (screen == SCREEN_SELECTION_STORY)
                    for (const char* pose : {"gate", "gate-wrong"})
                        stops_ << Stop{screen, language, {}, false, QString::fromLatin1(pose)};
                // The home screen's sign-in: the dialog empty, with an error, then signed in.
                if (screen == SCREEN_INTRO)
                    for (const char* pose : {"signin", "signin-error", "signedin"})
                        stops_ << Stop{screen, language, {}, false, QString::fromLatin1(pose)};
                continue;
            }
            // Both callbacks are needed: one to know the size, the other to change it.
            const bool resizable = services_.window_size && services_.resize_window;
            for (const QString& game : services_.games) {
                // The play stop has to follow the plain one directly, since it starts the game
                // just opened; the tablet stop opens the game afresh. With two games and a
                // resizable window this adds 6 stops in LANG_CY and 4 in LANG_EN.
                stops_ << Stop{screen, language, game, false};
                if (language == GlobalObject::LANG_CY)
                    stops_ << Stop{screen, language, game, true};
                if (resizable)
                    stops_ << Stop{screen, language, game, false, {}, TABLET};
            }
        }
}

void Tour::prepare_storage(const QString& storage_dir)
{
    KeyValueStore settings(storage_dir, GlobalObject::SETTINGS_STORE);
    // With no saved language the start-up would open the language box and wait for an answer. This
    // has to run before that check, and a language already chosen is kept.
    if (settings.value(QStringLiteral("language")).isEmpty()) {
        settings.set(QStringLiteral("language"), GlobalObject::LANG_CY);
        settings.flush();
    }
}

void Tour::start()
{
    // The walk goes on without the directory; the result is already marked as failed.
    if (!QDir().mkpath(services_.dir)) {
        trace(QStringLiteral("tour: cannot make ") + services_.dir);
        ok_ = false;
    }
    if (services_.shell.current_slug() == SCREEN_INTRO) {
        begin();
        return;
    }
    waiting_ = connect(&services_.shell, &Main::screen_changed, this, [this] {
        if (services_.shell.current_slug() == SCREEN_INTRO) {
            // The tour comes back to the home screen for its own stops, and without this it would
            // begin again each time.
            disconnect(waiting_);
            begin();
        }
    });
}

void Tour::begin()
{
    original_language_ = services_.global.language();
    if (services_.window_size)
        original_size_ = services_.window_size();
    // Let the home screen settle before the first stop replaces it.
    settle_ = services_.clock.call_later(services_.settle_ms, [this] { next(); });
}

// Static, because the screen cycle uses it too. It must be called before the switch. The quick
// flags are reset for every screen, so none is carried over from an earlier one.
void Tour::hand_over(GlobalObject& g, const QString& screen)
{
    if (screen == SCREEN_VIDEO)
        g.video_link = QStringLiteral("/video/song_rainbow.mp4");
    if (screen == SCREEN_GAME)
        g.game_link = QStringLiteral("wackaweed"); // a built game
    g.quick_game = false;
    g.quick_story = false;
    g.quick_video = false;
}

void Tour::next()
{
    if (++at_ >= stops_.size()) {
        // The saved language is put back, unless there was none to begin with.
        if (!original_language_.isEmpty() && services_.global.language() != original_language_)
            services_.global.save_language(original_language_);
        // Judged here because labels can be compared across pictures only when all stops have been
        // added.
        for (const QString& kind : label_sizes_.uneven()) {
            trace(QStringLiteral("tour: labels of one kind at different sizes: ") + kind);
            ok_ = false;
        }
        trace(QStringLiteral("tour: %1 pictures in %2").arg(written_.size()).arg(services_.dir));
        emit finished(ok_);
        services_.shell.clean_up();
        return;
    }
    const Stop& stop = stops_[at_];
    // Changed before the stop is set up, so that the screen opens in the right language.
    if (services_.global.language() != stop.language) {
        services_.global.save_language(stop.language);
        services_.shell.update_lang();
    }
    if (!stop.pose.isEmpty()) {
        // The pose becomes a method name: "email-failed" calls tour_email_failed. The copy is
        // needed because replace() changes the string in place.
        QMetaObject::invokeMethod(services_.shell.current_screen(), qPrintable(QStringLiteral("tour_") + QString(stop.pose).replace(u'-', u'_')));
    } else if (stop.play) {
        QMetaObject::invokeMethod(services_.shell.current_screen(), "tour_play");
    } else {
        hand_over(services_.global, stop.screen);
        // After hand_over(), which has just put its default game in the same field.
        if (!stop.game.isEmpty())
            services_.global.game_link = stop.game;
        services_.shell.change_screen(stop.screen);
        resize_for(stop);
    }
    settle_ = services_.clock.call_later(services_.settle_ms, [this] { shoot(); });
}

// Between screens the stage is portrait: a window for a landscape size is set on its side, and
// the screen turns it.
void Tour::resize_for(const Stop& stop)
{
    if (!services_.window_size || !services_.resize_window)
        return;
    // A tablet size of 1024 by 768 would be asked for as 768 by 1024. A stop without a size asks
    // for the original one, which undoes the tablet stop before it. An unknown original size is
    // empty and leaves the window alone.
    const QSize want = stop.window.isEmpty() ? original_size_ : stop.window.transposed();
    if (!want.isEmpty() && services_.window_size() != want)
        services_.resize_window(want);
}

void Tour::shoot()
{
    if (services_.building && services_.building()) {
        // Polls while views are being built, up to BUILD_WAIT_MS for one stop. After that the
        // picture is taken as it is and the tour counts as failed.
        if (waited_ms_ < BUILD_WAIT_MS) {
            waited_ms_ += BUILD_POLL_MS;
            settle_ = services_.clock.call_later(BUILD_POLL_MS, [this] { shoot(); });
            return;
        }
        trace(QStringLiteral("tour: views still being built after %1 ms").arg(waited_ms_));
        ok_ = false;
    }
    // Reset so that the next stop has the full waiting time.
    waited_ms_ = 0;
    write_picture();
    next();
}

void Tour::write_picture()
{
    const Stop& stop = stops_[at_];
    QString name = stop.screen;
    // The parts keep stops of one screen from overwriting each other: a game's play stop ends in
    // "-play", a tablet stop in its width and height, a pose in its own name, and the language
    // comes last.
    if (!stop.game.isEmpty())
        name += u'-' + stop.game + (stop.play ? QStringLiteral("-play") : QString());
    if (!stop.window.isEmpty())
        name += QStringLiteral("-%1x%2").arg(stop.window.width()).arg(stop.window.height());
    if (!stop.pose.isEmpty())
        name += u'-' + stop.pose;
    const QString file = QDir(services_.dir).filePath(QStringLiteral("%1-%2.png").arg(name, stop.language));
    if (services_.labels) {
        const QList<ShownLabel> labels = services_.labels();
        for (const QString& fault : labels_not_in_app_font(labels)) {
            trace(QStringLiteral("tour: %1: label not in the app's font: %2").arg(QFileInfo(file).fileName(), fault));
            ok_ = false;
        }
        // Kept under the picture's name for the comparison at the end of the tour.
        label_sizes_.add(QFileInfo(file).completeBaseName(), labels);
    }
    // Without a grab callback the image is null, which is reported like a failed save.
    const QImage image = services_.grab ? services_.grab() : QImage();
    if (image.isNull() || !image.save(file, "PNG")) {
        trace(QStringLiteral("tour: not written: ") + file);
        ok_ = false;
    } else {
        written_ << file;
    }
    if (services_.read_aloud) {
        const QDir dir(services_.dir);
        const QString text_file = dir.filePath(QStringLiteral("accessible/%1-%2.txt").arg(name, stop.language));
        QSaveFile out(text_file);
        // The order matters: the folder must exist before the file is opened. QSaveFile puts the
        // text in place at commit(), so a failed write leaves no half-written file under the final
        // name.
        if (!dir.mkpath(QStringLiteral("accessible")) || !out.open(QIODevice::WriteOnly) ||
            out.write(services_.read_aloud().toUtf8()) < 0 || !out.commit()) {
            trace(QStringLiteral("tour: not written: ") + text_file);
            ok_ = false;
        }
    }
}
