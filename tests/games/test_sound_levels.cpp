#include "games/ballgame/ball_game.h"
#include "games/composer/button_control.h"
#include "games/composer/import_sound.h"
#include "games/composer/music_control.h"
#include "games/drumkit/drumkit.h"
#include "games/pond/musical_pond.h"
#include "games/random_source.h"
#include "games/wackaweed/all_sounds.h"
#include "platform/audio/recording_audio.h"
#include "platform/manual_clock.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// One sound of a mix, starting offset_ms after the mix does.
struct Part {
    QString asset;
    int offset_ms = 0;
};
using Mix = QList<Part>;
// Sounds that may ring at any moment of one another: the loudest of its mixes counts, added at
// its peak (the worst alignment).
using Layer = QList<Mix>;

// The shipped sounds' samples (16-bit PCM, mono), full scale 1.
class Sounds {
public:
    const QList<float>& samples(const QString& asset)
    {
        auto found = cache_.find(asset);
        if (found != cache_.end())
            return found->second;
        QList<float>& out = cache_[asset];
        QFile file(QStringLiteral(PIB_DATA_DIR "/sounds/") + asset + QStringLiteral(".wav"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QByteArray bytes = file.readAll();
        auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
        auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const qsizetype body = at + 8;
            const qsizetype size = std::min<qsizetype>(u32(at + 4), bytes.size() - body);
            if (bytes.mid(at, 4) == "fmt ") {
                rate_ = int(u32(body + 4));
                if (u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16)
                    return out; // not what this measure reads: empty, and the test says so
            } else if (bytes.mid(at, 4) == "data") {
                for (qsizetype i = 0; i + 1 < size; i += 2)
                    out << qFromLittleEndian<qint16>(bytes.constData() + body + i) / 32768.0f;
            }
            at = body + size + (size & 1);
        }
        return out;
    }
    int rate() const { return rate_; }

    // The peak of the parts added sample by sample; -1 when a part is missing.
    double peak(const Mix& mix)
    {
        std::vector<float> sum;
        for (const Part& part : mix) {
            const QList<float>& s = samples(part.asset);
            if (s.isEmpty())
                return -1;
            const size_t from = size_t(qint64(part.offset_ms) * rate_ / 1000);
            if (sum.size() < from + size_t(s.size()))
                sum.resize(from + size_t(s.size()), 0.0f);
            for (qsizetype i = 0; i < s.size(); ++i)
                sum[from + size_t(i)] += s[i];
        }
        float out = 0;
        for (float v : sum)
            out = std::max(out, std::abs(v));
        return out;
    }

private:
    std::map<QString, QList<float>> cache_;
    int rate_ = 22050;
};

Mix together(const QStringList& assets, int offset_ms = 0)
{
    Mix out;
    for (const QString& a : assets)
        out << Part{a, offset_ms};
    return out;
}

Layer each(const QStringList& assets)
{
    Layer out;
    for (const QString& a : assets)
        out << Mix{Part{a, 0}};
    return out;
}

// The composer's notes of one column: the five characters' recordings for a tempo.
QStringList column(const QString& tempo)
{
    const QString suffix = tempo == u"play" ? QStringLiteral("_sound") : u'_' + tempo + QStringLiteral("_sound");
    QStringList out;
    for (const QString& who : ButtonControl::characters())
        out << who + suffix;
    return out;
}

// A full column at one tempo, and the next column's full column at any tempo, from the
// shortest time between columns (the fastest bar over the narrowest step, the turn of the
// bars included) to the longest, in steps of 10 ms: the first column's ring under the next.
Layer columns_in_turn()
{
    const QStringList tempos{"slow", "play", "fast"};
    ManualClock clock;
    MusicControl bars(clock);
    QList<double> speeds; // units a second
    for (const QString& t : tempos) {
        bars.update_speed(t);
        speeds << bars.bar_speed() * MusicControl::TICKS_PER_SECOND;
    }
    const QVariantList ranges = MusicControl::column_ranges();
    QList<int> starts;
    for (const QVariant& r : ranges)
        starts << r.toMap().value("from").toInt();
    QList<double> steps;
    for (int i = 1; i < starts.size(); ++i)
        steps << starts[i] - starts[i - 1];
    steps << MusicControl::TURN_X - starts.last() + starts.first();
    const auto [narrow, wide] = std::minmax_element(steps.begin(), steps.end());
    const auto [slowest, fastest] = std::minmax_element(speeds.begin(), speeds.end());
    const int shortest = int(*narrow / *fastest * 1000);
    const int longest = int(std::ceil(*wide / *slowest * 1000));
    Layer out;
    for (const QString& first : tempos)
        for (const QString& next : tempos)
            for (int gap = shortest; gap <= longest; gap += 10)
                out << together(column(first)) + together(column(next), gap);
    return out;
}

double dbfs(double amplitude)
{
    return 20 * std::log10(amplitude);
}

} // namespace

// What each game can sound at once, mixed from the shipped sound files: sounds that start in
// the same instant are added sample by sample, and sounds that may be ringing at any moment
// meanwhile add their peaks. Every game's loudest mix stays below full scale. The figure kept
// for each game is what the shipped files give: a sound remade by tools/make-game-sounds.sh
// moves its game's figure, to be checked here and kept anew.
class TestSoundLevels : public QObject {
    Q_OBJECT

    Sounds sounds;

private slots:
    void loudest_mix_below_full_scale_data()
    {
        QTest::addColumn<QList<Layer>>("layers");
        QTest::addColumn<double>("kept_dbfs");

        // A press on a hole: the hit and a weed's sparkle or Grell's "uh-oh" together; the
        // sparkle of a weed pulled just before; the music under it all.
        QTest::newRow("wackaweed") << QList<Layer>{Layer{together({AllSounds::HIT, AllSounds::RIGHT}),
                                                         together({AllSounds::HIT, AllSounds::WRONG})},
                                                   each({AllSounds::RIGHT}), each({AllSounds::SONG})}
                                   << -2.17;
        // A header and a lost ball (its cheer in either language) are never together: each alone.
        QTest::newRow("ballGame") << QList<Layer>{each({BallGame::BOUNCE, BallGame::COMPLETE, BallGame::COMPLETE_EN})} << -0.99;
        // Both hands flat on the kit: all six drums in one instant; a further finger strikes
        // any one of them again.
        QTest::newRow("drumkit") << QList<Layer>{Layer{together(Drumkit::sounds())}, each(Drumkit::sounds())}
                                 << -2.52;
        // All four layers audible: started in one step, they run together.
        QTest::newRow("musicalPond") << QList<Layer>{Layer{together({"frog1", "frog2", "frog3", "duck"})}} << -5.67;
        // A column of five notes over the ring of the column before, at any tempos, and the
        // voice-over of either language over them.
        QTest::newRow("presentersComposer")
            << QList<Layer>{columns_in_turn(), each({ImportSound::voice_over_asset("en"), ImportSound::voice_over_asset("cy")})}
            << -1.92;
    }
    void loudest_mix_below_full_scale()
    {
        QFETCH(QList<Layer>, layers);
        QFETCH(double, kept_dbfs);
        double total = 0;
        for (const Layer& layer : layers) {
            double loudest = 0;
            for (const Mix& mix : layer) {
                const double peak = sounds.peak(mix);
                QVERIFY2(peak >= 0, qPrintable("a sound of the mix is missing or not 16-bit mono PCM: " + mix.first().asset));
                loudest = std::max(loudest, peak);
            }
            total += loudest;
        }
        const double measured = dbfs(total);
        QVERIFY2(measured < 0, qPrintable(QString("%1 dBFS").arg(measured, 0, 'f', 2)));
        QVERIFY2(std::abs(measured - kept_dbfs) < 0.05,
                 qPrintable(QString("%1 dBFS, kept %2").arg(measured, 0, 'f', 2).arg(kept_dbfs)));
    }

    // The mixes above are the sounds the games start: the pond's four loops and the drum
    // kit's and composer's tables, asked of the games themselves.
    void the_mixes_are_the_games_sounds()
    {
        ManualClock clock;
        ScriptedRandom random;
        RecordingAudio audio(FileArea(PIB_DATA_DIR, false), clock);
        const GameServices services{clock, random, audio, QUrl("file:///pictures/")};
        MusicalPond pond(services);
        pond.init("cy");
        QStringList loops = audio.started;
        loops.sort();
        QCOMPARE(loops, (QStringList{"duck", "frog1", "frog2", "frog3"}));

        QStringList notes = ImportSound::names();
        notes.removeAll(ImportSound::VOICE_OVER);
        QStringList columns = column("slow") + column("play") + column("fast");
        notes.sort();
        columns.sort();
        QCOMPARE(columns, notes);
        QCOMPARE(Drumkit::sounds().size(), Drumkit::DRUMS);
    }
};

QTEST_GUILESS_MAIN(TestSoundLevels)
#include "test_sound_levels.moc"
