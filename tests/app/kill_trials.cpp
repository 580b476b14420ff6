// Kill trials: starts the app on a start-up that stores catalogues and pictures (the reference
// content server serving a newer generation of them each time), kills it with SIGKILL at a
// random moment, starts it again, and checks that no broken file is ever stored or read, that
// no temporary file outlives the next start and that the app always reaches its home screen.
//
//   kill_trials [--trials N] [--seed S] [--keep]
//
// The seed is printed; the same seed draws the same kill moments again, as points of the window
// that the first start times. Before each next start
// the trial also leaves a half-written temporary file of a catalogue and of a picture, as a kill
// in the middle of a rename would, which that start must remove without reading.
#include "app_harness.h"
#include "platform/key_value_store.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <random>

using namespace app_harness;

namespace {

const QString TARGET = QStringLiteral("promo_en");
constexpr int OTHERS_PER_GENERATION = 3;
constexpr int PATIENT_DEADLINE_MS = 5000;
// A trace line of the app that means it met a broken stored file (a picture found nowhere is
// merely not downloaded yet).
bool is_broken_read(const QString& line)
{
    return line.contains(u"unreadable local catalogue") || line.contains(u"cannot decode") ||
           (line.startsWith(u"[getImg]") && !line.endsWith(u"found nowhere"));
}

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A noisy picture, so that its JPEG is large and takes a while to store.
QByteArray noise_jpeg(quint32 seed, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

class Trials {
public:
    Trials(quint64 seed, bool keep) : random_(seed), keep_(keep)
    {
        tmp_.setAutoRemove(!keep);
        content_ = tmp_.filePath(QStringLiteral("content"));
        storage_ = tmp_.filePath(QStringLiteral("app/storage"));
        for (const QString& name : shipped_catalogues(PIB_DATA_DIR))
            bundle_.insert(name, read_file(QStringLiteral(PIB_DATA_DIR "/xml/") + name + QStringLiteral(".xml")));
        pictures_ << noise_jpeg(1, 900, 700) << noise_jpeg(2, 700, 900);
    }

    bool set_up()
    {
        if (!tmp_.isValid() || bundle_.isEmpty() || !seed_language(storage_))
            return fail(QStringLiteral("no temporary folder, shipped catalogues or settings"));
        QDir().mkpath(content_);
        server_ = std::make_unique<TestServer>(content_);
        if (!server_->start())
            return fail(QStringLiteral("the content server did not start"));
        // A first start, left to finish, times the window in which a start stores its files.
        publish(++generation_);
        AppRun app(PIBAPP_BIN, tmp_.filePath(QStringLiteral("app")));
        qint64 stored_at = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (stored_at < 0 && everything_stored())
                stored_at = app.elapsed_ms();
        });
        poll.start(2);
        if (!run(app, 8000)) // long enough for a loaded (or sanitized) build
            return false;
        if (stored_at < 0)
            return fail(QStringLiteral("the first start did not store the newer catalogues and pictures"));
        window_ms_ = std::max(app.home_ms(), stored_at) * 12 / 10;
        verify_quit_ms_ = int(window_ms_) + 1000;
        say(QStringLiteral("a start stores its files within %1 ms of its launch (home screen at %2 ms); "
                           "kills fall in [0, %3] ms")
                .arg(stored_at)
                .arg(app.home_ms())
                .arg(window_ms_));
        return check_storage(QStringLiteral("after the first start"), true);
    }

    // One killed start, then a clean one.
    bool trial(int index)
    {
        publish(++generation_);
        const auto kill_at = qint64(std::uniform_real_distribution<double>(0.0, 1.0)(random_) * double(window_ms_));
        AppRun killed(PIBAPP_BIN, tmp_.filePath(QStringLiteral("app")));
        QEventLoop loop;
        bool ended_early = false;
        QTimer::singleShot(int(kill_at), &loop, [&] {
            ended_early = !killed.running();
            killed.kill();
            loop.quit();
        });
        killed.start(args(window_ms_ + 10000));
        loop.exec();
        if (ended_early)
            return fail(QStringLiteral("the app ended before its kill:\n") + killed.output());
        const bool reached_home = killed.home_ms() >= 0;
        if (!no_broken_reads(killed, QStringLiteral("killed start")))
            return false;
        leftovers_.clear();
        if (!check_storage(QStringLiteral("after the kill"), false))
            return false;
        const QStringList left = leftovers_;
        if (!left.isEmpty())
            ++kills_in_a_write_;
        const QString phase = reached_home                                       ? QStringLiteral("after its home screen")
                              : killed.output().contains(u"[loadLatestXML]") ? QStringLiteral("while updating")
                                                                               : QStringLiteral("before updating");
        ++phases_[phase];
        plant_unfinished_writes();

        qint64 home_ms = -1;
        if (!next_start(&home_ms))
            return false;
        if (!check_storage(QStringLiteral("after the next start"), true))
            return false;
        say(QStringLiteral("trial %1 (generation %2): killed at %3 ms, %4%5; the next start drew its home screen at %6 ms")
                .arg(index)
                .arg(generation_)
                .arg(kill_at)
                .arg(phase)
                .arg(left.isEmpty() ? QString() : QStringLiteral(", leaving ") + left.join(QStringLiteral(", ")))
                .arg(home_ms));
        return true;
    }

    void summary(int trials) const
    {
        QStringList counts;
        for (auto it = phases_.cbegin(); it != phases_.cend(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        say(QStringLiteral("%1 trials passed; killed %2; %3 kills left a temporary file of their own behind; "
                           "each next start removed every temporary file, planted ones too; %4 needed a patient start")
                .arg(trials)
                .arg(counts.join(QStringLiteral(", ")))
                .arg(kills_in_a_write_)
                .arg(patient_starts_));
    }

    bool fail(const QString& why)
    {
        say(QStringLiteral("FAILED: ") + why);
        if (keep_)
            say(QStringLiteral("kept: ") + tmp_.path());
        return false;
    }

private:
    QStringList args(int quit_after_ms) const
    {
        const QString base = server_->url().toString();
        return {"--storage-dir", storage_,        "--bundle-dir",    PIB_DATA_DIR,   "--content-url",   base,
                "--community-url", base + "community/", "--brand-url", base + "brand/", "--analytics-url", "",
                "--camera",      "no",            "--quit-after",    QString::number(quit_after_ms)};
    }

    QString picture_name(int generation, int which) const
    {
        return QStringLiteral("img/k%1_%2.jpg").arg(generation).arg(which);
    }

    // Each generation makes the promos (naming two new pictures) and a few other catalogues newer.
    void publish(int generation)
    {
        QStringList others = bundle_.keys();
        others.removeAll(TARGET);
        QStringList newer{TARGET};
        for (int i = 0; i < OTHERS_PER_GENERATION; ++i)
            newer << others.at((generation * OTHERS_PER_GENERATION + i) % others.size());
        const QString base = server_->url().toString();
        for (const QString& name : newer) {
            stamps_[name] = timestamp_of(bundle_.value(name)) + generation;
            QByteArray bytes = with_timestamp(bundle_.value(name), stamps_.value(name));
            if (name == TARGET) {
                bytes = with_promo_pictures(bytes, {base + picture_name(generation, 0), base + picture_name(generation, 1)});
                for (int which = 0; which < 2; ++which) {
                    write_file(content_, picture_name(generation, which), pictures_.at(which));
                    picture_bytes_.insert(picture_name(generation, which), pictures_.at(which));
                }
            }
            offer(QStringLiteral("xml/%1.xml").arg(name), bytes);
        }
        QList<VersionRow> rows;
        for (auto it = bundle_.cbegin(); it != bundle_.cend(); ++it)
            rows << VersionRow{it.key(), stamps_.value(it.key(), timestamp_of(it.value()))};
        offer(QStringLiteral("xml/versions.xml"), version_list(generation, rows));
    }

    void offer(const QString& relative, const QByteArray& bytes)
    {
        write_file(content_, relative, bytes);
        versions_[relative].insert(stored_form(bytes));
        latest_[relative] = stored_form(bytes);
    }

    bool everything_stored() const
    {
        for (auto it = latest_.cbegin(); it != latest_.cend(); ++it) {
            if (read_file(storage_ + u'/' + it.key()) != it.value())
                return false;
        }
        return QFileInfo::exists(storage_ + u'/' + picture_name(generation_, 0)) &&
               QFileInfo::exists(storage_ + u'/' + picture_name(generation_, 1));
    }

    // Runs the app to its own quit.
    // Runs the app to its own quit. With in_time, a clean quit before the home screen is not a
    // failure but reported there (the machine may be slow).
    bool run(AppRun& app, int quit_after_ms, const QStringList& extra = {}, bool* in_time = nullptr)
    {
        for (int attempt = 0;; ++attempt) {
            QEventLoop loop;
            QObject::connect(&app, &AppRun::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(quit_after_ms + 15000, &loop, &QEventLoop::quit);
            app.start(args(quit_after_ms) + extra);
            loop.exec();
            if (app.running()) {
                app.kill();
                return fail(QStringLiteral("the app did not quit by itself:\n") + app.output());
            }
            // Under the sanitizers the leak check's tracer now and then crashes at exit; that
            // start is run again, once, so that its leak check counts.
            if (app.clean_exit() || !app.leak_check_crashed() || attempt > 0)
                break;
            say(QStringLiteral("  the leak check's tracer crashed at the app's exit; the start again"));
        }
        if (!app.clean_exit())
            return fail(QStringLiteral("the start did not quit cleanly:\n") + app.output());
        if (in_time)
            *in_time = app.home_ms() >= 0;
        else if (app.home_ms() < 0)
            return fail(QStringLiteral("the start did not reach its home screen:\n") + app.output());
        return no_broken_reads(app, QStringLiteral("start"));
    }

    // A clean start after a kill. One that has not drawn its home screen when it quits is given
    // a patient start: with a request deadline of PATIENT_DEADLINE_MS it must be home within
    // the connectivity wait (ended by the probe's deadline) plus one deadline.
    bool next_start(qint64* home_ms)
    {
        AppRun again(PIBAPP_BIN, tmp_.filePath(QStringLiteral("app")));
        bool in_time = false;
        if (!run(again, verify_quit_ms_, {}, &in_time))
            return false;
        *home_ms = again.home_ms();
        if (in_time)
            return true;
        ++patient_starts_;
        say(QStringLiteral("  the next start quit before its home screen (a slow machine?); a patient start:\n") +
            again.output());
        AppRun patient(PIBAPP_BIN, tmp_.filePath(QStringLiteral("app")));
        if (!run(patient, 2 * PATIENT_DEADLINE_MS + 2000,
                 {QStringLiteral("--deadline-ms"), QString::number(PATIENT_DEADLINE_MS)}))
            return false;
        *home_ms = patient.home_ms();
        return true;
    }

    // Qt writes a file unnamed (O_TMPFILE) and names it "<name>.<ext>.XXXXXX" only for the rename
    // over an older copy, so a kill seldom leaves one: each trial leaves one more of each kind,
    // half written, where a kill in that moment would have.
    void plant_unfinished_writes()
    {
        const auto suffix = [this] {
            static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            QString text;
            for (int i = 0; i < 6; ++i)
                text += QChar(alphabet[std::uniform_int_distribution<int>(0, 61)(random_)]);
            return text;
        };
        const QString catalogue = QStringLiteral("xml/%1.xml").arg(TARGET);
        const QString picture = picture_name(generation_, 0);
        write_file(storage_, catalogue + u'.' + suffix(), latest_.value(catalogue).left(latest_.value(catalogue).size() / 2));
        write_file(storage_, picture + u'.' + suffix(), pictures_.at(0).left(pictures_.at(0).size() / 2));
    }

    bool no_broken_reads(const AppRun& app, const QString& which)
    {
        const QString output = app.output();
        for (const QString& line : output.split(u'\n')) {
            if (is_broken_read(line))
                return fail(QStringLiteral("the %1 read a broken file (\"%2\"):\n%3").arg(which, line, output));
        }
        return true;
    }

    // Every stored catalogue is one complete version, every stored picture complete; other files
    // are leftovers of an interrupted write, allowed only just after a kill. settled: the update
    // ran to its end, so each catalogue is the newest.
    bool check_storage(const QString& when, bool settled)
    {
        const QMap<QString, QByteArray> files = files_under(storage_);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString& path = it.key();
            if (versions_.contains(path)) {
                if (!versions_.value(path).contains(it.value()))
                    return fail(QStringLiteral("%1: %2 is no complete version").arg(when, path));
                if (settled && it.value() != latest_.value(path))
                    return fail(QStringLiteral("%1: %2 is not the newest version").arg(when, path));
            } else if (picture_bytes_.contains(path)) {
                if (it.value() != picture_bytes_.value(path))
                    return fail(QStringLiteral("%1: %2 is not the whole picture").arg(when, path));
            } else if (path == u"pibapp_settings.ini") {
                if (KeyValueStore(storage_, QStringLiteral("pibapp_settings")).value(QStringLiteral("language")) != u"en")
                    return fail(QStringLiteral("%1: the stored language is lost").arg(when));
            } else if (settled) {
                return fail(QStringLiteral("%1: a file was left behind: %2").arg(when, path));
            } else {
                leftovers_ << path;
            }
        }
        return true;
    }

    QTemporaryDir tmp_;
    std::mt19937_64 random_;
    bool keep_;
    QString content_;
    QString storage_;
    std::unique_ptr<TestServer> server_;
    QMap<QString, QByteArray> bundle_;
    QList<QByteArray> pictures_;
    QHash<QString, QSet<QByteArray>> versions_;   // every stored form a catalogue may have
    QHash<QString, QByteArray> latest_;
    QHash<QString, int> stamps_;
    QHash<QString, QByteArray> picture_bytes_;
    QStringList leftovers_;
    int generation_ = 0;
    qint64 window_ms_ = 0;
    int verify_quit_ms_ = 0;
    int kills_in_a_write_ = 0;
    QMap<QString, int> phases_;
    int patient_starts_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int trials = 100;
    quint64 seed = std::random_device{}();
    bool keep = false;
    for (int i = 1; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == u"--trials" && i + 1 < args.size())
            trials = args[++i].toInt(&ok);
        else if (args[i] == u"--seed" && i + 1 < args.size())
            seed = args[++i].toULongLong(&ok);
        else if (args[i] == u"--keep")
            keep = true;
        else
            ok = false;
        if (!ok || trials < 1) {
            std::fprintf(stderr, "usage: kill_trials [--trials N] [--seed S] [--keep]\n");
            return 2;
        }
    }
    say(QStringLiteral("kill trials: %1, seed %2").arg(trials).arg(seed));
    Trials t(seed, keep);
    if (!t.set_up())
        return 1;
    for (int i = 1; i <= trials; ++i) {
        if (!t.trial(i)) {
            say(QStringLiteral("trial %1 failed; again with: kill_trials --seed %2 --trials %1 --keep").arg(i).arg(seed));
            return 1;
        }
    }
    t.summary(trials);
    return 0;
}
