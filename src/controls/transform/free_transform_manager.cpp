/*
 * Lets one active sprite be moved, turned and scaled through a frame that joins the sprite's
 * container. Activation reads the sprite's transform into a stored position, rotation and scale,
 * places the frame and connects to the stage. A touch then records start values, pointer moves
 * work from those, and a release ends the change or bins the sprite. Drags, gestures and the set
 * methods all end in take_transform, which writes the sprite, moves the frame to match and reports
 * the result.
 */
#include "controls/transform/free_transform_manager.h"

#include "controls/transform/pointer_stage.h"

#include <QLineF>
#include <cmath>

namespace {
constexpr qreal PI = M_PI;

qreal distance(const QPointF& a, const QPointF& b)
{
    return QLineF(a, b).length();
}

// The same turn and scale with another translation.
QTransform with_translation(const QTransform& t, const QPointF& translation)
{
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), translation.x(), translation.y());
}
} // namespace

qreal FreeTransformEvent::rotationInDeg() const
{
    return rotation * 180 / PI;
}

void TrackPoint::update(const QString& label, std::optional<QPointF> point)
{
    // An empty label or a missing point leaves the stored one as it was, so the drag code can move
    // a point without repeating its label.
    if (!label.isEmpty())
        label_ = label;
    if (point)
        position_ = *point;
    emit changed();
}

FreeTransformManager::FreeTransformManager(PointerStage& stage, bool show_interesting_stuff, bool gestures,
                                           QObject* parent)
    : DisplayNode(parent), stage_(stage), gestures_(gestures), show_debug_(show_interesting_stuff)
{
    setObjectName(QStringLiteral("free_transform_manager"));
    track_ = {new TrackPoint(QStringLiteral("transedP"), this), new TrackPoint(QStringLiteral("localCenter"), this),
              new TrackPoint(QStringLiteral("oriCP"), this)};
    // This hook lasts from construction until cleanup, while the move and release hooks wait for
    // the first activation.
    pointer_hook_ = connect(&stage_, &PointerStage::pointer_at, this, &FreeTransformManager::on_pointer_at);
}

FreeTransformManager::~FreeTransformManager()
{
    cleanup();
}

void FreeTransformManager::set_bin(PlacedClip* bin)
{
    if (bin == bin_)
        return;
    bin_ = bin;
    emit bin_changed();
}

// Returns a reference that callers may write to, as getAngleFromMouseCoord does with prevQuad. A
// missing entry for the active sprite is created here, whereas the const overload falls back to
// none_ without inserting.
TransformConfig& FreeTransformManager::active_config()
{
    if (!active_)
        return none_;
    return configs_[active_.data()];
}

const TransformConfig& FreeTransformManager::active_config() const
{
    const auto it = active_ ? configs_.constFind(active_.data()) : configs_.constEnd();
    return it != configs_.constEnd() ? *it : none_;
}

const TransformConfig* FreeTransformManager::configuration(const TransformSprite* sprite) const
{
    const auto it = configs_.constFind(sprite);
    return it != configs_.constEnd() ? &*it : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registration and activation

void FreeTransformManager::registerSprite(TransformSprite* sprite, std::optional<TransformConfig> config)
{
    if (!sprite)
        return;
    // Registering again replaces the handler, so one touch does not start two moves. For a new
    // sprite, take returns an empty connection, and disconnecting that does nothing.
    disconnect(touch_handlers_.take(sprite));
    configs_[sprite] = config.value_or(TransformConfig{});
    touch_handlers_.insert(sprite, connect(sprite, &TransformSprite::touched, this, [this, sprite](QPointF point) {
        if (!enabled_ || !inputs_on_)
            return;
        // Activation comes first because move_start copies position_, which measure fills in from
        // the newly active sprite.
        activateSprite(sprite);
        move_start(point);
    }));
    // Weakly held: a sticker that goes away takes its entries with it.
    connect(sprite, &QObject::destroyed, this, [this, sprite] {
        touch_handlers_.remove(sprite);
        configs_.remove(sprite);
    });
}

// Drops only the touch handler. The configuration stays, and so does active_ if this sprite was
// the active one.
void FreeTransformManager::deregisterSprite(TransformSprite* sprite)
{
    if (!sprite || !touch_handlers_.contains(sprite))
        return;
    if (sprite == active_) {
        set_handles_touchable(false);
        // The flag tells finish_activation to make the handles touchable again. Without it,
        // handles switched off through disableHandlers stay off when another sprite is activated.
        handles_off_by_deregister_ = true;
        set_layers(false, handles_opacity_);
    }
    disconnect(touch_handlers_.take(sprite));
}

// A given configuration replaces the stored one; without one, an existing entry is kept. For the
// sprite that is already active, the call returns before looking at the configuration.
void FreeTransformManager::activateSprite(TransformSprite* sprite, std::optional<TransformConfig> config)
{
    if (!sprite || sprite == active_)
        return;
    if (config)
        configs_[sprite] = *config;
    else if (!configs_.contains(sprite))
        configs_[sprite] = TransformConfig{};
    active_ = sprite;
    // At most one activation waits at a time: choosing another sprite cancels the wait for the
    // previous one.
    disconnect(wait_hook_);
    if (!sprite->in_container()) {
        wait_hook_ = connect(sprite, &DisplayNode::added, this, [this, sprite] {
            // The wait is for one addition only; left connected, it would run the activation again
            // whenever the sprite was put back into a container.
            disconnect(wait_hook_);
            if (sprite == active_)
                finish_activation();
        });
        return;
    }
    finish_activation();
}

void FreeTransformManager::finish_activation()
{
    // Everything after this relies on the stored position, rotation, scale and box describing the
    // new sprite.
    measure();
    if (target_container_ && gestures_)
        attach_gestures(false);
    target_container_ = active_->container();
    // The sprite is raised before the frame is placed, since the frame's index derives from the
    // sprite's. With A, frame, B and A activated, raising gives frame, B, A; index 3 is then
    // clamped to 2 once the frame is taken out, giving B, A, frame.
    if (bring_to_top_)
        target_container_->add_child(active_);
    target_container_->add_child_at(this, target_container_->child_index(active_) + 1);
    if (handles_off_by_deregister_) {
        // The frame of a deleted sticker took no touches; the next sticker's does again.
        handles_off_by_deregister_ = false;
        set_handles_touchable(true);
    }
    set_layers(true, handles_opacity_);
    place_handles();
    // The stage hooks are shared by all activations and made once; connecting on each activation
    // would handle every move several times.
    if (!stage_listening_) {
        stage_listening_ = true;
        stage_hooks_ << connect(&stage_, &PointerStage::pointer_moved, this, &FreeTransformManager::on_move);
        stage_hooks_ << connect(&stage_, &PointerStage::pointer_released, this, &FreeTransformManager::on_release);
    }
    if (gestures_)
        attach_gestures(true);
    // Listeners get the sprite's starting values here, before anything has changed.
    send_event();
}

void FreeTransformManager::attach_gestures(bool on)
{
    // Old hooks always go first, so gestures from a container the frame has left no longer reach
    // the manager, and reactivating in the same container does not double them.
    for (const auto& c : std::as_const(gesture_hooks_))
        disconnect(c);
    gesture_hooks_.clear();
    if (on && target_container_) {
        gesture_hooks_ << connect(target_container_, &NodeContainer::gesture_zoom, this, &FreeTransformManager::on_zoom);
        gesture_hooks_ << connect(target_container_, &NodeContainer::gesture_rotate, this, &FreeTransformManager::on_rotate);
    }
}

void FreeTransformManager::removeSprite(TransformSprite* sprite)
{
    if (!sprite)
        return;
    // Must run while the sprite is still active_, because deregisterSprite hides the frame and
    // switches its handles off only for the active sprite.
    deregisterSprite(sprite);
    if (NodeContainer* c = sprite->container())
        c->remove_child(sprite);
    if (sprite == active_) {
        active_ = nullptr;
        drag_ = false;
        box_transform_ = QTransform();
        // part_at rejects an empty box, so the area where the sprite was takes no more box
        // touches.
        box_size_ = QSizeF(0, 0);
        emit frame_changed();
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring and drawing the frame

void FreeTransformManager::measure()
{
    const QTransform t = active_->transform();
    position_ = QPointF(t.dx(), t.dy());
    // m11 and m12 are where the x axis lands, so their direction is the turn and their length the
    // scale. For a quarter turn at scale 2 they are 0 and 2, giving PI / 2 and 2. The y axis is
    // not read: scaling is taken to be uniform.
    rotation_ = std::atan2(t.m12(), t.m11());
    scale_ = std::hypot(t.m11(), t.m12());
    natural_ = active_->natural_size();
    box_size_ = natural_;
    local_centre_ = QPointF(natural_.width() / 2, natural_.height() / 2);
    box_transform_ = t;
    place_handles();
}

void FreeTransformManager::place_handles()
{
    const qreal w = box_size_.width();
    const qreal h = box_size_.height();
    // The order is top left, top right, bottom right, bottom left of the unturned sprite. The
    // index is the handle number that part_at returns and handle_touched expects.
    const QPointF corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i)
        handles_[i] = box_transform_.map(corners[i]);
    emit frame_changed();
}

QVariantList FreeTransformManager::handle_points() const
{
    QVariantList list;
    for (const QPointF& p : handles_)
        list << p;
    return list;
}

qreal FreeTransformManager::handle_rotation() const
{
    return rotation_ * 180 / PI;
}

void FreeTransformManager::setBoundingBoxOutlineThickness(qreal t)
{
    outline_thickness_ = t;
    emit frame_changed();
}

void FreeTransformManager::setBoundingBoxOutlineColor(const QColor& c)
{
    outline_color_ = c;
    emit frame_changed();
}

// Callers changing one value pass the current one for the other; the signal is sent only on a real
// difference.
void FreeTransformManager::set_layers(bool handles_visible, qreal handles_opacity)
{
    if (handles_visible == handles_visible_ && handles_opacity == handles_opacity_)
        return;
    handles_visible_ = handles_visible;
    handles_opacity_ = handles_opacity;
    emit layers_changed();
}

void FreeTransformManager::set_handles_touchable(bool on)
{
    if (on == handles_touchable_)
        return;
    handles_touchable_ = on;
    emit layers_changed();
}

void FreeTransformManager::hideHandlers()
{
    set_layers(false, handles_opacity_);
}

void FreeTransformManager::showHandlers()
{
    set_layers(true, handles_opacity_);
}

void FreeTransformManager::disableHandlers()
{
    set_handles_touchable(false);
    box_touchable_ = false;
    // Needed for box_touchable_, which set_handles_touchable does not report, and which may change
    // while the handles were already off.
    emit layers_changed();
}

void FreeTransformManager::enableHandlers()
{
    set_handles_touchable(true);
    box_touchable_ = true;
    emit layers_changed();
}

// Switching off takes the frame out of its container; switching on puts it back on top. The
// handles come back visible and touchable whatever they were before, while box_touchable_ and the
// opacity are left alone. The fields are written directly so that layers_changed is sent once.
void FreeTransformManager::set_enabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!on) {
        handles_touchable_ = false;
        handles_visible_ = false;
        visible_ = false;
        // Read before the removal, which clears container().
        remembered_container_ = container();
        if (container())
            container()->remove_child(this);
    } else {
        if (remembered_container_)
            remembered_container_->add_child(this);
        handles_touchable_ = true;
        handles_visible_ = true;
        visible_ = true;
    }
    emit layers_changed();
}

void FreeTransformManager::setShowInterestingStuff(bool on)
{
    show_debug_ = on;
    emit debug_changed();
}

QList<QObject*> FreeTransformManager::track_points() const
{
    return {track_[0], track_[1], track_[2]};
}

void FreeTransformManager::clear_debug_lines()
{
    // Runs on every release, so the check avoids a signal when no guides were drawn.
    if (guide_lines_.isEmpty())
        return;
    guide_lines_.clear();
    emit debug_changed();
}

// ---------------------------------------------------------------------------------------------
// Touches on the frame and the sticker

int FreeTransformManager::part_at(const QPointF& point) const
{
    if (!in_container() || !visible_ || !inputs_on_)
        return NO_PART;
    // Handles are tested before the box because their touch squares overlap its corners.
    if (handles_visible_ && handles_touchable_) {
        QTransform unturn;
        // Turning the offset back by the frame's rotation lets a turned square be tested as an
        // upright one. At 45 degrees, an offset of (10, 10) becomes about (14.1, 0), and each
        // coordinate is compared with HANDLE_TOUCH.
        unturn.rotateRadians(-rotation_);
        for (int i = 3; i >= 0; --i) {
            const QPointF local = unturn.map(point - handles_[i]);
            if (std::abs(local.x()) <= HANDLE_TOUCH && std::abs(local.y()) <= HANDLE_TOUCH)
                return i;
        }
    }
    // The point is mapped into the sprite's own coordinates, where the box is upright. The
    // invertible check matters because Qt returns the identity as the inverse of a singular
    // matrix, which would test the wrong area.
    if (box_touchable_ && !box_size_.isEmpty() && box_transform_.isInvertible() &&
        QRectF(QPointF(0, 0), box_size_).contains(box_transform_.inverted().map(point)))
        return BOX;
    return NO_PART;
}

void FreeTransformManager::touch_down(const QPointF& point)
{
    const int part = part_at(point);
    if (part == BOX)
        box_touched(point);
    else if (part != NO_PART)
        handle_touched(part);
}

void FreeTransformManager::box_touched(const QPointF& point)
{
    if (!inputs_on_ || !box_touchable_ || !active_)
        return;
    move_start(point);
}

void FreeTransformManager::move_start(const QPointF& point)
{
    if (!active_)
        return;
    mode_ = MOVE;
    drag_ = true;
    gesture_run_ = false;
    showHandlers();
    // on_move adds the pointer's whole offset from here to start_position_, so rounding does not
    // build up over a long drag.
    start_point_ = point;
    start_position_ = position_;
    start_centre_ = active_->centre();
    emit change_begun(active_);
}

void FreeTransformManager::handle_touched(int handle)
{
    if (!inputs_on_ || !handles_touchable_ || !active_ || handle < 0 || handle > 3)
        return;
    mode_ = HANDLE;
    drag_ = true;
    gesture_run_ = false;
    // The reference is the corner, not the touched point, so the first move brings the corner to
    // the pointer, as far as the scale limits let it.
    start_point_ = handles_[handle];
    start_centre_ = active_->centre();
    start_angle_ = getAngleFromMouseCoord(start_point_, start_centre_);
    start_distance_ = distance(start_point_, start_centre_);
    start_rotation_ = rotation_;
    start_scale_ = scale_;
    if (show_debug_) {
        track_[1]->update({}, start_centre_);
        track_[2]->update({}, start_point_);
    }
    emit change_begun(active_);
}

// Gives the angle clockwise from straight up, between 0 and 2 * PI. The y difference is flipped
// because screen y grows downwards. A point equally far right and below has dx > 0 and dy < 0, so
// quad 1, and yields PI / 2 + PI / 4, or 135 degrees.
qreal FreeTransformManager::getAngleFromMouseCoord(const QPointF& point, const QPointF& centre)
{
    const qreal dx = point.x() - centre.x();
    const qreal dy = centre.y() - point.y();
    TransformConfig& config = active_config();
    // A point exactly on an axis matches none of the cases below and keeps the last quadrant.
    // Straight up is then 0 coming from quad 0 and 2 * PI coming from quad 3, the same direction
    // either way.
    int quad = config.prevQuad.value_or(0);
    if (dx > 0 && dy > 0)
        quad = 0;
    else if (dx > 0 && dy < 0)
        quad = 1;
    else if (dx < 0 && dy < 0)
        quad = 2;
    else if (dx < 0 && dy > 0)
        quad = 3;
    config.prevQuad = quad;
    // A vertical line would divide by zero, so its angle is given directly.
    const qreal a = dx == 0 ? PI / 2 : std::atan(std::abs(dy) / std::abs(dx));
    switch (quad) {
    case 0:
        return PI / 2 - a;
    case 1:
        return PI / 2 + a;
    case 2:
        return 3 * PI / 2 - a;
    default:
        return 3 * PI / 2 + a;
    }
}

// ---------------------------------------------------------------------------------------------
// Drags, gestures and the set operations

void FreeTransformManager::on_move(const QPointF& point)
{
    if (!enabled_ || !drag_ || !active_)
        return;
    if (mode_ == MOVE) {
        // The sprite keeps its turn and scale; only the translation follows the pointer.
        position_ = start_position_ + (point - start_point_);
        take_transform(with_translation(active_->transform(), position_));
        return;
    }
    // On the start centre itself the angle is undefined: the turn stays as it was.
    if (point != start_centre_)
        rotation_ = start_rotation_ + (getAngleFromMouseCoord(point, start_centre_) - start_angle_);
    // With a start scale of 1.5 and a start distance of 50, a pointer 100 from the centre gives 3.
    // On the centre the ratio is 0, and apply_stored then applies the limits.
    scale_ = start_scale_ * (distance(point, start_centre_) / start_distance_);
    if (show_debug_) {
        guide_lines_ = {start_centre_, point, start_centre_, start_point_};
        track_[0]->update({}, point);
        emit debug_changed();
    }
    apply_stored();
}

// Builds the transform from rotation_ and scale_, keeping the sprite's centre on start_centre_,
// which callers must set beforehand.
void FreeTransformManager::apply_stored()
{
    // A drag from 350 to 10 degrees differs by -340, which becomes 20 here. One full turn is added
    // or taken at most, enough for a drag that starts within half a turn either way.
    if (rotation_ < -PI)
        rotation_ += 2 * PI;
    else if (rotation_ > PI)
        rotation_ -= 2 * PI;
    // If the limits cross, the maximum wins.
    scale_ = std::min(std::max(scale_, minScale()), maxScale());
    const QTransform turned = turn_and_scale(rotation_, scale_);
    const QPointF q = turned.map(local_centre_);
    // Turning and scaling pivot on the sprite's origin, so the translation must bring the centre
    // back. For a 100 by 60 sprite at scale 2, unturned, the centre (50, 30) maps to (100, 60); a
    // start centre of (200, 200) needs a translation of (100, 140).
    const QTransform t = with_translation(turned, start_centre_ - q);
    position_ = QPointF(t.dx(), t.dy());
    take_transform(t);
}

// The sprite and the frame get the same matrix here, which keeps them aligned. position_,
// rotation_ and scale_ must already be up to date, as send_event reports those and not the matrix.
void FreeTransformManager::take_transform(const QTransform& t)
{
    active_->set_transform(t);
    box_transform_ = t;
    place_handles();
    send_event();
}

void FreeTransformManager::send_event()
{
    FreeTransformEvent event;
    event.targetObject = active_;
    event.x = position_.x();
    event.y = position_.y();
    event.rotation = rotation_;
    event.scale = scale_;
    emit ontransform(event);
}

void FreeTransformManager::setScale(qreal s)
{
    if (!enabled_ || !active_)
        return;
    // Taken afresh so that scaling happens about where the centre is now, not where the last drag
    // began.
    start_centre_ = active_->centre();
    scale_ = s;
    apply_stored();
}

void FreeTransformManager::setRotate(qreal radians)
{
    if (!enabled_ || !active_)
        return;
    start_centre_ = active_->centre();
    rotation_ = radians;
    apply_stored();
}

void FreeTransformManager::setRotateDeg(qreal degrees)
{
    setRotate(degrees * PI / 180);
}

void FreeTransformManager::setPos(qreal x, qreal y)
{
    if (!enabled_ || !active_)
        return;
    // This places the sprite's origin, not its centre, and no limits apply.
    position_ = QPointF(x, y);
    take_transform(with_translation(active_->transform(), position_));
}

void FreeTransformManager::setWidth(qreal w)
{
    // Width is measured along the sprite's own x axis, and the height scales with it: 300 for a
    // natural width of 200 gives scale 1.5.
    if (active_ && natural_.width() > 0)
        setScale(w / natural_.width());
}

void FreeTransformManager::setHeight(qreal h)
{
    if (active_ && natural_.height() > 0)
        setScale(h / natural_.height());
}

void FreeTransformManager::setSize(qreal w, qreal h)
{
    // One scale cannot meet both sizes, so the two ratios are averaged: 200 by 50 for a natural
    // 100 by 50 gives 1.5, hence 150 by 75.
    if (active_ && !natural_.isEmpty())
        setScale((w / natural_.width() + h / natural_.height()) / 2);
}

qreal FreeTransformManager::minScale() const
{
    const TransformConfig& c = active_config();
    const qreal w = natural_.width();
    const qreal h = natural_.height();
    // A direct scale limit takes precedence over sizes. With both sizes the smaller ratio counts:
    // minimums of 50 and 50 for a natural 100 by 200 give 0.5 and 0.25, so the sprite may shrink
    // to 0.25, or 25 by 50.
    if (c.minScale)
        return *c.minScale;
    if (c.minW && c.minH)
        return std::min(*c.minW / w, *c.minH / h);
    if (c.minW)
        return *c.minW / w;
    if (c.minH)
        return *c.minH / h;
    return DEFAULT_MIN_SCALE;
}

qreal FreeTransformManager::maxScale() const
{
    const TransformConfig& c = active_config();
    const qreal w = natural_.width();
    const qreal h = natural_.height();
    // Same precedence as minScale, but the larger ratio counts: maximums of 300 and 300 for a
    // natural 100 by 200 give 3 and 1.5, so the limit is 3.
    if (c.maxScale)
        return *c.maxScale;
    if (c.maxW && c.maxH)
        return std::max(*c.maxW / w, *c.maxH / h);
    if (c.maxW)
        return *c.maxW / w;
    if (c.maxH)
        return *c.maxH / h;
    return DEFAULT_MAX_SCALE;
}

void FreeTransformManager::updateAfterChange()
{
    if (!active_)
        return;
    // Rereads a transform that was set on the sprite directly; otherwise the next turn or scale
    // would start from the old stored values.
    measure();
    send_event();
}

void FreeTransformManager::begin_gesture()
{
    // Ends a running drag, so pointer moves do not work against the gesture. gesture_run_ lets a
    // run of gesture events announce change_begun once, until a release or a new touch resets it.
    drag_ = false;
    if (!gesture_run_ && active_ && enabled_) {
        gesture_run_ = true;
        emit change_begun(active_);
    }
}

void FreeTransformManager::on_zoom(qreal sx, qreal sy)
{
    begin_gesture();
    // The factors' average change is added, not multiplied: at scale 2, factors of 1.1 give 2.1.
    setScale(scale_ + ((sx + sy) / 2 - 1));
}

void FreeTransformManager::on_rotate(qreal degrees)
{
    begin_gesture();
    setRotate(rotation_ + degrees * PI / 180);
}

// ---------------------------------------------------------------------------------------------
// Releases, the bin, and the pointer over the frame

void FreeTransformManager::on_release(const QPointF&, const QString& target)
{
    drag_ = false;
    gesture_run_ = false;
    // A release on the container's background, outside its nodes, reports the container's own name
    // and hides the handles.
    if (target_container_ && target == target_container_->name())
        hideHandlers();
    if (active_ && active_->in_container() && bin_ && distance(QPointF(bin_->x(), bin_->y()), active_->centre()) < BIN_DISTANCE) {
        // Kept in a local because removeSprite clears active_. The signal goes out before the
        // removal, while the sprite still has its stacking index to report.
        TransformSprite* sprite = active_;
        emit sprite_binned(sprite, sprite->container() ? sprite->container()->child_index(sprite) : -1);
        removeSprite(sprite);
        bin_->set_visible(false);
    }
    clear_debug_lines();
    emit changes_ended();
}

void FreeTransformManager::on_pointer_at(const QPointF& point, bool present)
{
    const bool inside = present && hit(point);
    // Acts only when the pointer enters or leaves, so moves within the frame do not set the bin's
    // visibility again. A pointer that is not present counts as having left.
    if (inside == over_)
        return;
    over_ = inside;
    set_layers(handles_visible_, inside ? 1.0 : LEFT_OPACITY);
    if (bin_)
        bin_->set_visible(inside);
}

void FreeTransformManager::cleanup()
{
    // With inputs off, part_at finds nothing and touches start no change.
    inputs_on_ = false;
    drag_ = false;
    disconnect(pointer_hook_);
    disconnect(wait_hook_);
    for (const auto& c : std::as_const(stage_hooks_))
        disconnect(c);
    stage_hooks_.clear();
    // Cleared along with the hooks, since finish_activation connects to the stage only while this
    // is false.
    stage_listening_ = false;
    attach_gestures(false);
    for (const auto& c : std::as_const(touch_handlers_))
        disconnect(c);
    touch_handlers_.clear();
}
