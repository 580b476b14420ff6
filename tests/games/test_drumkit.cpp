#include "games/drumkit/drumkit.h"
#include "games/random_source.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QtTest>

namespace {

struct Kit {
    void frames(int n) { clock.advance(qint64(n) * Drumkit::FRAME_MS); }
    int frame(int drum) const { return game.drum(drum)->clip()->frame(); }
    bool animating(int drum) const { return game.drum(drum)->clip()->playing(); }

    ManualClock clock;
    ScriptedRandom random;
    RecordingAudio audio{FileArea(PIB_DATA_DIR, false), clock};
    Drumkit game{GameServices{clock, random, audio, QUrl("file:///pictures/")}};
};

} // namespace

class TestDrumkit : public QObject {
    Q_OBJECT
private slots:
    // Set up when made: separate touch points asked for, six drums with their sounds, nothing
    // for the host to call.
    void set_up_when_made()
    {
        Kit k;
        QVERIFY(k.game.wants_touch_points());
        QVERIFY(!dynamic_cast<GameInit*>(static_cast<Game*>(&k.game)));
        QVERIFY(!dynamic_cast<GameEndApp*>(static_cast<Game*>(&k.game)));
        QStringList sounds;
        for (int n = 1; n <= Drumkit::DRUMS; ++n) {
            QCOMPARE(k.game.drum(n)->number(), n);
            QCOMPARE(k.frame(n), 1);
            QVERIFY(!k.animating(n));
            QVERIFY2(k.audio.duration_ms(k.game.drum(n)->sound()) > 0, qPrintable(k.game.drum(n)->sound()));
            sounds << k.game.drum(n)->sound();
        }
        QCOMPARE(sounds, (QStringList{"snare", "smalltom", "medtom", "floortom", "kick", "cymbal"}));
        QVERIFY(k.audio.calls.isEmpty());
        QCOMPARE(k.clock.pending(), 0);
    }

    // Two fingers on two drums strike both: two playbacks at once, both animations running.
    void two_drums_at_once()
    {
        Kit k;
        k.game.touch_begin(1);
        k.game.touch_begin(5);
        QCOMPARE(k.audio.started, (QStringList{"snare", "kick"}));
        QCOMPARE(k.audio.playing_count(), 2);
        QCOMPARE(k.frame(1), Drum::HIT);
        QCOMPARE(k.frame(5), Drum::HIT);
        k.frames(3);
        QCOMPARE(k.frame(1), Drum::HIT + 3);
        QCOMPARE(k.frame(5), Drum::HIT + 3);
        QCOMPARE(k.frame(2), 1);
    }

    // A drum struck again while it rings plays over itself; the animation starts again at "hit".
    void repeated_strike_plays_over_the_last()
    {
        Kit k;
        k.game.touch_begin(3);
        k.frames(5);
        k.game.touch_begin(3);
        QCOMPARE(k.frame(3), Drum::HIT);
        QCOMPARE(k.audio.starts_of("medtom"), 2);
        QCOMPARE(k.audio.playing_count(), 2);
        QVERIFY(!k.audio.calls.join(' ').contains("stop"));
    }

    // Lifting the finger stops the drum at its first frame; its sound rings on.
    void release_stops_the_animation_not_the_sound()
    {
        Kit k;
        k.game.touch_begin(6);
        const Audio::Playback ringing = 1;
        k.frames(2);
        k.game.touch_end(6);
        QCOMPARE(k.frame(6), 1);
        QVERIFY(!k.animating(6));
        QVERIFY(k.audio.playing(ringing));
        k.frames(4);
        QCOMPARE(k.frame(6), 1);
        QVERIFY(!k.game.animating()); // no drum moves: the frame timer has stopped
        k.clock.advance(k.audio.duration_ms("cymbal"));
        QVERIFY(!k.audio.playing(ringing));
    }

    // A finger held on runs the animation to its end, where the drum comes to rest.
    void held_touch_runs_the_hit_to_rest()
    {
        Kit k;
        k.game.touch_begin(4);
        k.frames(Drum::FRAMES - Drum::HIT);
        QCOMPARE(k.frame(4), Drum::FRAMES);
        k.frames(1);
        QCOMPARE(k.frame(4), 1);
        QVERIFY(!k.animating(4));
        k.frames(1);
        QVERIFY(!k.game.animating());
    }

    void other_numbers_are_ignored()
    {
        Kit k;
        for (int n : {0, 7, -1}) {
            k.game.touch_begin(n);
            k.game.touch_end(n);
        }
        QVERIFY(k.audio.calls.isEmpty());
        QVERIFY(!k.game.animating());
    }
};

QTEST_GUILESS_MAIN(TestDrumkit)
#include "test_drumkit.moc"
