/*
 * Makes the media the video tests play, using ffmpeg in a temporary folder. One generated clip is
 * the source of everything: it is cut into an HLS playlist, copied into the bundle, and its
 * playlist is copied once more without the segments. The steps build on each other, so the first
 * failure ends make and leaves its reason in error_.
 */
#include "video_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

bool VideoFixture::ffmpeg(const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("ffmpeg is not installed: run tools/install-deps.sh");
        return false;
    }
    QProcess p;
    // ffmpeg writes its messages to standard error; merged, they can be read into error_.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // Fails on a missing start, a run over 60 seconds, a crash or a nonzero exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

bool VideoFixture::make()
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QString clip = content() + QStringLiteral("/video/clip.mp4");
    const QString hls = content() + QStringLiteral("/video/clip");
    // Making this folder also makes content/video, where the clip itself goes.
    QDir().mkpath(hls);
    QDir().mkpath(bundle() + QStringLiteral("/video"));
    QDir().mkpath(content() + QStringLiteral("/video/broken"));
    const QString seconds = QString::number(CLIP_MS / 1000);
    // At 25 frames a second, "-g 25" puts a key frame at least every second. The next step copies
    // without encoding and can cut only at key frames, so its one-second segments depend on this.
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=" + seconds, "-f", "lavfi", "-i",
                 "sine=f=523:d=" + seconds, "-c:v", "libx264", "-profile:v", "main", "-pix_fmt", "yuv420p", "-g",
                 "25", "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart", clip}))
        return false;
    if (!ffmpeg({"-i", clip, "-c", "copy", "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                 "-hls_segment_filename", hls + "/seg%03d.ts", hls + "/index.m3u8"}))
        return false;
    if (!QFile::copy(clip, bundle() + QStringLiteral("/video/clip.mp4")) ||
        !QFile::copy(hls + "/index.m3u8", content() + QStringLiteral("/video/broken/index.m3u8"))) {
        error_ = QStringLiteral("could not copy the clip");
        return false;
    }
    return true;
}
