#pragma once

#include "controls/transform/free_transform_manager.h"

#include <QObject>
#include <QPointer>
#include <QTransform>

// One step back over the last change to the stickers: a placement, a move, turn or scale (one
// drag, or one run of gestures up to the next release), or a drop in the bin. Undoing a
// placement takes the sticker away; undoing a change puts the transform back; undoing a drop
// brings the sticker back where it was before the drag, registered and active.
class TransformUndo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool can_undo READ can_undo NOTIFY can_undo_changed)

public:
    enum Kind { NOTHING, PLACED, TRANSFORMED, BINNED };

    TransformUndo(FreeTransformManager& manager, NodeContainer& container, QObject* parent = nullptr);

    // The screen placed a new sticker (already registered).
    void placed(TransformSprite* sprite);
    bool can_undo() const { return kind_ != NOTHING && sprite_; }
    Kind last_kind() const { return kind_; }
    Q_INVOKABLE void undo();
    // Forgets the last change (the photo and its stickers were discarded).
    void clear();

signals:
    void can_undo_changed();

private:
    void record(Kind kind, TransformSprite* sprite, const QTransform& before, int index = -1);

    FreeTransformManager& manager_;
    NodeContainer& container_;
    Kind kind_ = NOTHING;
    QPointer<TransformSprite> sprite_;
    QTransform before_;
    int index_ = -1;
    TransformConfig config_;
    // The change under way: its sticker and the transform it had when it began.
    QPointer<TransformSprite> open_;
    QTransform open_before_;
    bool undoing_ = false;
};
