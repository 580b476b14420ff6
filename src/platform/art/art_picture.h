#pragma once

#include "platform/art/art_loader.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QQuickItem>
#include <memory>

struct ArtJob;

// One of the bundle's art pictures (see art_loader.h) at the item's size in device pixels: item
// size × its scale in the scene × the window's device pixel ratio. The decode runs on a worker
// from the moment the item is complete, visible and has a size, or names another picture; a
// frame waits for it only while nothing of that name is shown yet, so no frame goes out without
// its picture or with the one named before. A new size is decoded on the worker and swapped in
// when ready. A missing or broken picture shows nothing. Decoded pictures are shared through a
// small process-wide cache.
class ArtPicture : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(FillMode fill_mode READ fill_mode WRITE set_fill_mode NOTIFY fill_mode_changed)
    // Where Fit and Cover place the picture; centred unless told.
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE set_alignment NOTIFY alignment_changed)
    // The shown picture's size in pixels; empty while nothing is shown.
    Q_PROPERTY(QSize shown_size READ shown_size NOTIFY shown_changed)

public:
    // Stretch: the whole item. Fit: whole, in the item. Cover: the item filled, cut to it.
    enum FillMode { Stretch, Fit, Cover };
    Q_ENUM(FillMode)

    explicit ArtPicture(QQuickItem* parent = nullptr);
    ~ArtPicture() override;

    const QString& name() const { return name_; }
    void set_name(const QString& name);
    FillMode fill_mode() const { return fill_mode_; }
    void set_fill_mode(FillMode mode);
    Qt::Alignment alignment() const { return alignment_; }
    void set_alignment(Qt::Alignment alignment);
    QSize shown_size() const { return shown_.image.size(); }

    // The bundle the pictures come from, for every ArtPicture of the process; until set, the
    // default bundle beside the program (default_bundle_dir).
    static void set_bundle(const FileArea& bundle);
    // Makes ArtPicture known to QML as "import PibPictures 1.0"; once per process.
    static void register_type();
    // Pictures the process-wide cache holds.
    static int cached_pictures();

signals:
    void name_changed();
    void fill_mode_changed();
    void alignment_changed();
    void shown_changed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    struct Want {
        QString name;
        QSize box; // device pixels, rounded
        FillMode fill = Fit;
        bool operator==(const Want&) const = default;
    };

    Want current_want() const;
    QSizeF device_box() const;
    // Asks for the picture the item needs now (force: even when it asked for the same before).
    void request(bool force = false);
    void start(const Want& want);
    void finished(const std::shared_ptr<ArtJob>& job);
    void show(const ArtResult& result);
    void announce();
    void follow_ancestors();

    QString name_;
    FillMode fill_mode_ = Fit;
    Qt::Alignment alignment_ = Qt::AlignCenter;

    Want asked_;
    std::shared_ptr<ArtJob> job_;
    ArtResult shown_;
    qint64 shown_key_ = 0;     // the node's texture
    qint64 announced_key_ = 0; // the last shown_changed
    QList<QMetaObject::Connection> ancestors_;
};
