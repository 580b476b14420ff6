#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The frame of one video thumbnail: the video a tap plays and the picture the video
// list puts in. loadImage does nothing: the list sets picture_url itself.
class ImgHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString video_url READ video_url WRITE set_video_url NOTIFY video_url_changed)
    Q_PROPERTY(QUrl picture_url READ picture_url WRITE set_picture_url NOTIFY picture_url_changed)

public:
    explicit ImgHolder(QObject* parent = nullptr) : QObject(parent) {}

    const QString& video_url() const { return video_url_; }
    void set_video_url(const QString& url);
    const QUrl& picture_url() const { return picture_url_; }
    void set_picture_url(const QUrl& url);

    Q_INVOKABLE void loadImage(const QString& address) { Q_UNUSED(address); }

signals:
    void video_url_changed();
    void picture_url_changed();

private:
    QString video_url_;
    QUrl picture_url_;
};
