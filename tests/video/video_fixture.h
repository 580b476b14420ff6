#pragma once

#include <QString>
#include <QTemporaryDir>

// A 3-second clip (320x180, moving colours and a tone) made by ffmpeg in a temporary folder:
//   bundle():  video/clip.mp4
//   content(): video/clip.mp4, video/clip/index.m3u8 with 1-second segments,
//              video/broken/index.m3u8 (the same playlist, no segments beside it)
class VideoFixture {
public:
    static constexpr int CLIP_MS = 3000;

    // False, with the reason in error(), when ffmpeg is missing or fails.
    bool make();
    QString bundle() const { return dir_.filePath(QStringLiteral("bundle")); }
    QString content() const { return dir_.filePath(QStringLiteral("content")); }
    QString error() const { return error_; }

private:
    bool ffmpeg(const QStringList& arguments);
    QTemporaryDir dir_;
    QString error_;
};
