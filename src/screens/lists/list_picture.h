#pragma once

#include "core/background.h"

#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QUrl>

// Draws an entry's thumbnail in img_holder: the picture file at `source`, scaled to
// pictureSize and greyed when `grey` (ListPictures::load), decoded off the UI thread while the
// item is on screen. status follows Image's: Null (no source), Ready, Loading, Error.
class ListPicture : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE set_source NOTIFY picture_changed)
    Q_PROPERTY(QSize pictureSize READ picture_size WRITE set_picture_size NOTIFY picture_changed)
    Q_PROPERTY(bool grey READ grey WRITE set_grey NOTIFY picture_changed)
    Q_PROPERTY(int status READ status NOTIFY status_changed)

public:
    enum Status { Null, Ready, Loading, Error };

    explicit ListPicture(QQuickItem* parent = nullptr);

    // Makes the type known to QML as PibLists.ListPicture (once).
    static void register_type();

    const QUrl& source() const { return source_; }
    void set_source(const QUrl& source);
    QSize picture_size() const { return picture_size_; }
    void set_picture_size(QSize size);
    bool grey() const { return grey_; }
    void set_grey(bool grey);
    int status() const { return status_; }

signals:
    void picture_changed();
    void status_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void updatePolish() override;

private:
    void set_status(Status status);

    QUrl source_;
    QSize picture_size_;
    bool grey_ = false;
    Status status_ = Null;
    // Counts the pictures asked for: a decode finished for an earlier one is dropped.
    int wanted_ = 0;
    QImage image_;
    bool new_image_ = false;
};
