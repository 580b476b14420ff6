/*
 * Judges media by content: pictures are decoded here, songs and sounds are handed to ffprobe, and
 * Fetcher reads a URL over the network. Problems come back as text, where empty means none. Jobs
 * are gathered with Probes::add and started by Probes::run, which keeps up to AT_ONCE processes
 * going and waits in an event loop until the last ends. Fetcher::get waits in the same way for one
 * reply, so both need a QCoreApplication.
 */
#include "media.h"

#include "content_tree.h"
#include "core/images/picture_decode.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <memory>

MediaKind media_kind(const QString& relative)
{
    const QString ext = relative.section(u'.', -1).toLower();
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"png")
        return MediaKind::Picture;
    if (ext == u"mp4" || ext == u"m4v" || ext == u"m3u8")
        return MediaKind::Song;
    if (ext == u"wav" || ext == u"mp3" || ext == u"m4a" || ext == u"aac" || ext == u"ogg")
        return MediaKind::Sound;
    return MediaKind::Other;
}

QString picture_problem(const QByteArray& bytes, PictureSlot slot)
{
    if (bytes.size() > MAX_PICTURE_BYTES)
        return QStringLiteral("%1 bytes, over the app's picture cap of %2 bytes").arg(bytes.size()).arg(MAX_PICTURE_BYTES);
    QString why;
    const QImage image = decode_picture(bytes, &why);
    if (image.isNull())
        return QStringLiteral("the app cannot decode it: %1").arg(why);
    // With no valid size in the slot, being decodable is enough.
    if (!slot.size.isValid())
        return {};
    const QSize size = image.size();
    const QSize shown = slot.size;
    if (!slot.scaled) {
        if (size == shown)
            return {};
        return QStringLiteral("%1 x %2 pixels, but it is shown unscaled in a %3 x %4 frame: it must be that size")
            .arg(size.width())
            .arg(size.height())
            .arg(shown.width())
            .arg(shown.height());
    }
    if (size.width() < shown.width() || size.height() < shown.height())
        return QStringLiteral("%1 x %2 pixels, smaller than the %3 x %4 it is shown at")
            .arg(size.width())
            .arg(size.height())
            .arg(shown.width())
            .arg(shown.height());
    const double aspect = double(size.width()) / size.height();
    const double wanted = double(shown.width()) / shown.height();
    // Up to 2 % off in shape passes. Shown at 400 x 300 (1.333), a picture of 810 x 600 gives
    // 1.35, 1.25 % off, and passes; 840 x 600 gives 1.4, 5 % off, and is refused.
    if (std::abs(aspect / wanted - 1.0) > 0.02)
        return QStringLiteral("%1 x %2 pixels: shown at %3 x %4 it would be stretched")
            .arg(size.width())
            .arg(size.height())
            .arg(shown.width())
            .arg(shown.height());
    return {};
}

QStringList playlist_segments(const QByteArray& playlist, QString* problem)
{
    problem->clear();
    QStringList segments;
    // On a problem the segments found so far are returned, so the caller must look at *problem and
    // not at the list.
    for (const QByteArray& raw : playlist.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (segments.size() >= MAX_PLAYLIST_ENTRIES) {
            *problem = QStringLiteral("more than %1 segments").arg(MAX_PLAYLIST_ENTRIES);
            return segments;
        }
        // A colon marks an address with a scheme, and is_plain_relative turns down "../a.ts", so a
        // segment stays at or below the playlist's folder.
        if (line.contains(u':') || line.startsWith(u'/') || !is_plain_relative(line)) {
            *problem = QStringLiteral("names \"%1\", not a file beside it").arg(line.left(80));
            return segments;
        }
        segments << line;
    }
    if (segments.isEmpty())
        *problem = QStringLiteral("names no segment");
    return segments;
}

void Probes::add(const QString& input, MediaKind kind, bool remote)
{
    for (const Job& job : std::as_const(jobs_)) {
        if (job.input == input)
            return;
    }
    jobs_ << Job{input, kind, remote};
}

namespace {

QString judge(const QString& output, MediaKind kind)
{
    bool video = false, audio = false;
    double duration = 0;
    // The lines are those -show_entries asks for in run. The longest duration counts, and one that
    // is no number, such as N/A, reads as 0 and so as no length.
    for (const QString& line : output.split(u'\n')) {
        if (line == u"codec_type=video")
            video = true;
        else if (line == u"codec_type=audio")
            audio = true;
        else if (line.startsWith(u"duration="))
            duration = std::max(duration, line.mid(9).toDouble());
    }
    if (kind == MediaKind::Song && !video)
        return QStringLiteral("ffprobe finds no picture in it");
    if (kind == MediaKind::Sound && !audio)
        return QStringLiteral("ffprobe finds no sound in it");
    if (duration <= 0)
        return QStringLiteral("ffprobe finds no length in it");
    return {};
}

} // namespace

QHash<QString, QString> Probes::run(QString* error)
{
    QHash<QString, QString> results;
    if (jobs_.isEmpty())
        return results;
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        *error = QStringLiteral("ffprobe not found, so songs cannot be checked (tools/install-deps.sh installs it)");
        return {};
    }
    QEventLoop loop;
    qsizetype next = 0;
    int running = 0;
    std::function<void()> start_more;
    // Fills free slots, and is called again by each process that ends. It refers to these locals,
    // which live on because run waits in loop.exec.
    start_more = [&] {
        while (running < AT_ONCE && next < jobs_.size()) {
            const Job job = jobs_.at(next++);
            auto* p = new QProcess(&loop);
            p->setProcessChannelMode(QProcess::SeparateChannels);
            auto* timer = new QTimer(p);
            timer->setSingleShot(true);
            // The result goes in before the kill: killing makes finished fire, and its handler
            // keeps an entry that is already there.
            QObject::connect(timer, &QTimer::timeout, p, [p, &results, job] {
                results.insert(job.input, QStringLiteral("ffprobe did not finish within %1 s").arg(TIME_LIMIT_MS / 1000));
                p->kill();
            });
            QObject::connect(p, &QProcess::finished, &loop, [&, p, job](int code, QProcess::ExitStatus status) {
                if (!results.contains(job.input)) {
                    QString err = QString::fromUtf8(p->readAllStandardError()).trimmed().section(u'\n', -1);
                    if (err.startsWith(job.input + QStringLiteral(": ")))
                        err = err.mid(job.input.size() + 2);
                    if (status != QProcess::NormalExit || code != 0)
                        results.insert(job.input, QStringLiteral("ffprobe cannot read it: %1").arg(err.isEmpty() ? QStringLiteral("exit status %1").arg(code) : err.left(200)));
                    else
                        results.insert(job.input, judge(QString::fromUtf8(p->readAllStandardOutput()), job.kind));
                }
                p->deleteLater();
                --running;
                // Before the test for the end, so a freed slot is filled first and the loop ends
                // only when none runs and none waits.
                start_more();
                if (running == 0 && next >= jobs_.size())
                    loop.quit();
            });
            // The whitelist keeps a local playlist from opening network addresses and a remote one
            // from opening local files. -rw_timeout is in microseconds, hence the factor 1000.
            QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"),
                             job.remote ? QStringLiteral("http,https,tcp,tls,crypto") : QStringLiteral("file,crypto"),
                             QStringLiteral("-rw_timeout"), QString::number(qint64(TIME_LIMIT_MS) * 1000),
                             QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type:format=duration"),
                             QStringLiteral("-of"), QStringLiteral("default=nw=1"), QStringLiteral("-i"), job.input};
            // Positions 4 and 5 hold the option and its value; a change to the order of args above
            // must be matched here.
            if (!job.remote)
                args.remove(4, 2); // -rw_timeout is for network reads
            ++running;
            timer->start(TIME_LIMIT_MS);
            p->start(ffprobe, args);
        }
    };
    start_more();
    if (running > 0)
        loop.exec();
    return results;
}

struct Fetcher::Impl {
    QNetworkAccessManager nam;
};

Fetcher::Fetcher() : impl_(new Impl) {}
Fetcher::~Fetcher() { delete impl_; }

namespace {

// Runs the reply to its end, or to the cap or the time limit.
QByteArray finish(QNetworkReply* reply, qint64 max_bytes, QString* problem)
{
    QEventLoop loop;
    QByteArray body;
    bool over = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Asks for one byte past the cap, enough to prove it exceeded: with a cap of 100 and 60
        // held, at most 41 are read.
        body += reply->read(max_bytes + 1 - body.size());
        if (body.size() > max_bytes) {
            over = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the whole transfer. With loop as its context, the timer's call is dropped once loop
    // is gone, so it cannot touch a reply already deleted.
    QTimer::singleShot(Fetcher::TIME_LIMIT_MS, &loop, [&] { reply->abort(); });
    if (!reply->isFinished())
        loop.exec();
    if (!over)
        body += reply->read(max_bytes + 1 - body.size());
    // 0 stands for no HTTP status, as when the connection fails; the reply's own error then tells
    // why.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (over || body.size() > max_bytes)
        *problem = QStringLiteral("over %1 bytes").arg(max_bytes);
    else if (status != 200 && status != 0)
        *problem = QStringLiteral("HTTP %1").arg(status);
    else if (reply->error() != QNetworkReply::NoError)
        *problem = reply->errorString();
    reply->deleteLater();
    return body;
}

QNetworkRequest request_for(const QUrl& url)
{
    QNetworkRequest request(url);
    // This limit runs only while no bytes move, unlike the one in finish.
    request.setTransferTimeout(Fetcher::TIME_LIMIT_MS);
    // A redirect is not followed, so it shows up as its status, such as HTTP 302.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

QByteArray Fetcher::get(const QUrl& url, qint64 max_bytes, QString* problem)
{
    // Whatever the outcome, the bytes read are returned, so callers must look at *problem.
    problem->clear();
    return finish(impl_->nam.get(request_for(url)), max_bytes, problem);
}
