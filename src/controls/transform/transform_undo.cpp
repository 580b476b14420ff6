/*
 * Keeps one undoable change by listening to the manager's signals. The start of a change notes the
 * sticker's transform, the first event that shows a real difference records it, and the end of the
 * run closes the note. Placements are reported by a direct call, and a new record replaces the one
 * before.
 */
#include "controls/transform/transform_undo.h"

TransformUndo::TransformUndo(FreeTransformManager& manager, NodeContainer& container, QObject* parent)
    : QObject(parent), manager_(manager), container_(container)
{
    connect(&manager_, &FreeTransformManager::change_begun, this, [this](TransformSprite* sprite) {
        // A repeated start for the same sticker keeps the first transform, so the whole run is
        // undone together.
        if (open_ == sprite)
            return;
        open_ = sprite;
        open_before_ = sprite->transform();
    });
    connect(&manager_, &FreeTransformManager::ontransform, this, [this](const FreeTransformEvent& event) {
        auto* sprite = qobject_cast<TransformSprite*>(event.targetObject);
        if (undoing_ || !open_ || sprite != open_ || sprite->transform() == open_before_)
            return;
        // A drag sends many events; once the first is recorded, the later ones match it and are
        // skipped.
        if (kind_ != TRANSFORMED || sprite_ != sprite || before_ != open_before_)
            record(TRANSFORMED, sprite, open_before_);
    });
    connect(&manager_, &FreeTransformManager::changes_ended, this, [this] { open_ = nullptr; });
    connect(&manager_, &FreeTransformManager::sprite_binned, this, [this](TransformSprite* sprite, int index) {
        // The transform from before the drag is preferred, because by now the sticker has been
        // moved to the bin.
        record(BINNED, sprite, open_ == sprite ? open_before_ : sprite->transform(), index);
    });
}

void TransformUndo::record(Kind kind, TransformSprite* sprite, const QTransform& before, int index)
{
    kind_ = kind;
    sprite_ = sprite;
    before_ = before;
    index_ = index;
    if (const TransformConfig* config = manager_.configuration(sprite))
        config_ = *config;
    emit can_undo_changed();
}

void TransformUndo::placed(TransformSprite* sprite)
{
    record(PLACED, sprite, sprite->transform());
}

void TransformUndo::clear()
{
    const bool could = can_undo();
    kind_ = NOTHING;
    sprite_ = nullptr;
    open_ = nullptr;
    if (could)
        emit can_undo_changed();
}

void TransformUndo::undo()
{
    if (!can_undo())
        return;
    TransformSprite* sprite = sprite_;
    const Kind kind = kind_;
    undoing_ = true;
    switch (kind) {
    case PLACED:
        manager_.removeSprite(sprite);
        break;
    case TRANSFORMED:
        sprite->set_transform(before_);
        // The manager stores its own position, turn and scale, so its frame has to be refreshed
        // when this sticker is the active one.
        if (manager_.getDispObj() == sprite)
            manager_.updateAfterChange();
        break;
    case BINNED:
        sprite->set_transform(before_);
        container_.add_child_at(sprite, index_);
        // The configuration saved at the drop is given back here, before activation.
        manager_.registerSprite(sprite, config_);
        manager_.activateSprite(sprite);
        manager_.showHandlers();
        break;
    case NOTHING:
        break;
    }
    undoing_ = false;
    clear();
}
