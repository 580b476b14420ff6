#include "games/pond/musical_pond.h"
#include "games/random_source.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QtTest>

namespace {

struct Pond {
    explicit Pond(const QString& language = "cy") { game.init(language); }
    QList<BasicSoundBtn*> all() const { return {game.btn_frog1(), game.btn_frog2(), game.btn_frog3(), game.btn_duck()}; }
    // The loops' volumes, frog 1 first.
    QList<double> volumes() const
    {
        QList<double> out;
        for (BasicSoundBtn* b : all())
            out << audio.volume(b->playback());
        return out;
    }
    bool all_playing() const
    {
        for (BasicSoundBtn* b : all())
            if (!audio.playing(b->playback()))
                return false;
        return true;
    }

    ManualClock clock;
    ScriptedRandom random;
    RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
    MusicalPond game{GameServices{clock, random, audio, QUrl("file:///pictures/")}};
};

} // namespace

class TestMusicalPond : public QObject {
    Q_OBJECT
private slots:
    // The four endless loops start in the one step of init, at one clock reading: the frogs
    // silent, the duck audible and moving.
    void four_loops_start_together()
    {
        Pond p;
        QCOMPARE(p.audio.calls, (QStringList{"start frog1 2147483647 0.00 #1", "start frog2 2147483647 0.00 #2",
                                             "start frog3 2147483647 0.00 #3", "start duck 2147483647 1.00 #4"}));
        QCOMPARE(p.volumes(), (QList<double>{0, 0, 0, 1}));
        for (BasicSoundBtn* frog : {p.game.btn_frog1(), p.game.btn_frog2(), p.game.btn_frog3()}) {
            QVERIFY(frog->muted());
            QVERIFY(!frog->character()->playing());
        }
        QVERIFY(!p.game.btn_duck()->muted());
        QVERIFY(p.game.btn_duck()->character()->playing());
        // Equal lengths: the layers stay together as they loop.
        const qint64 length = p.audio.duration_ms("duck");
        QVERIFY(length > 0);
        for (const char* frog : {"frog1", "frog2", "frog3"})
            QCOMPARE(p.audio.duration_ms(frog), length);
    }

    // A tap only turns a loop's volume up or down: the loop that has run silently since the
    // pond opened plays on from where it is, and is never stopped or started again.
    void taps_toggle_the_volume_without_a_restart()
    {
        Pond p;
        p.clock.advance(6100);
        BasicSoundBtn* frog = p.game.btn_frog2();
        frog->release();
        QVERIFY(!frog->muted());
        QVERIFY(frog->character()->playing());
        QCOMPARE(p.audio.calls.last(), QString("volume #2 1.00"));
        frog->release();
        QVERIFY(frog->muted());
        QVERIFY(!frog->character()->playing());
        QCOMPARE(p.audio.calls.last(), QString("volume #2 0.00"));
        for (int i = 0; i < 9; ++i) {
            p.game.btn_frog1()->release();
            p.clock.advance(700);
        }
        QCOMPARE(p.volumes(), (QList<double>{1, 0, 0, 1}));
        QCOMPARE(p.audio.started.size(), 4);
        QVERIFY(!p.audio.calls.join(' ').contains("stop"));
        QVERIFY(p.all_playing());
    }

    // The duck first: the whole pond falls silent, and every animal wakes and sleeps again.
    void duck_first_silences_the_pond()
    {
        Pond p;
        p.game.btn_duck()->release();
        QCOMPARE(p.volumes(), (QList<double>{0, 0, 0, 0}));
        for (BasicSoundBtn* b : p.all())
            QVERIFY(b->muted() && !b->character()->playing());
        for (BasicSoundBtn* b : p.all())
            b->release();
        QCOMPARE(p.volumes(), (QList<double>{1, 1, 1, 1}));
        QVERIFY(p.all_playing());
    }

    // An audible animal moves on the pond's clock; a silent one stays at rest.
    void characters_move_while_audible()
    {
        Pond p;
        p.clock.advance(5 * MusicalPond::FRAME_MS);
        QCOMPARE(p.game.btn_duck()->character()->frame(), 6);
        QCOMPARE(p.game.btn_frog1()->character()->frame(), 1);
        p.clock.advance(BasicSoundBtn::CHARACTER_FRAMES * MusicalPond::FRAME_MS);
        QCOMPARE(p.game.btn_duck()->character()->frame(), 6); // round and round
        p.game.btn_duck()->release();
        p.clock.advance(10 * MusicalPond::FRAME_MS);
        QCOMPARE(p.game.btn_duck()->character()->frame(), 6);
    }

    // Frames by the pointer; a disabled button takes no pointer input, an enabled one again
    // (enabling alone changes nothing).
    void pointer_disable_and_enable()
    {
        Pond p;
        BasicSoundBtn* frog = p.game.btn_frog3();
        QCOMPARE(frog->frame(), 1);
        frog->pointer_over();
        QCOMPARE(frog->frame(), 2);
        frog->pointer_out();
        QCOMPARE(frog->frame(), 1);
        frog->disable();
        QVERIFY(frog->dis());
        frog->pointer_over();
        frog->release();
        QCOMPARE(frog->frame(), 1);
        QVERIFY(frog->muted());
        frog->enable();
        QVERIFY(!frog->dis());
        QVERIFY(frog->muted());
        frog->release();
        QVERIFY(!frog->muted());
    }

    void stop_sound_and_cleanup()
    {
        Pond p;
        p.game.btn_duck()->stopSound();
        QVERIFY(!p.audio.playing(p.game.btn_duck()->playback()));
        QVERIFY(!p.game.btn_duck()->character()->playing());
        p.game.cleanup();
        QCOMPARE(p.audio.playing_count(), 0);
        for (BasicSoundBtn* b : p.all())
            QVERIFY(b->dis());
        QCOMPARE(p.clock.pending(), 0);
    }

    // No texts: English and Welsh make the same pond.
    void language_is_not_used()
    {
        Pond cy("cy");
        Pond en("en");
        QCOMPARE(en.audio.calls, cy.audio.calls);
    }
};

QTEST_GUILESS_MAIN(TestMusicalPond)
#include "test_musical_pond.moc"
