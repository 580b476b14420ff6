#pragma once

#include "controls/transform/display_node.h"
#include "controls/transform/transform_sprite.h"

#include <QColor>
#include <QHash>
#include <QMatrix4x4>
#include <QPointer>
#include <QVariantList>
#include <array>
#include <optional>

class PointerStage;

// Per-sticker limits of the transform manager; prevQuad is the manager's own note of the last
// quadrant an angle was read in.
struct TransformConfig {
    std::optional<qreal> minScale;
    std::optional<qreal> maxScale;
    std::optional<qreal> minW;
    std::optional<qreal> minH;
    std::optional<qreal> maxW;
    std::optional<qreal> maxH;
    std::optional<int> prevQuad;
};

// Sent after every activation and every change of the active sticker.
class FreeTransformEvent {
    Q_GADGET
    Q_PROPERTY(QObject* targetObject MEMBER targetObject)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(qreal rotation MEMBER rotation)
    Q_PROPERTY(qreal scale MEMBER scale)
    Q_PROPERTY(qreal rotationInDeg READ rotationInDeg)
public:
    static inline const QString ON_TRANSFORM = QStringLiteral("ontransform");

    QObject* targetObject = nullptr;
    qreal x = 0;
    qreal y = 0;
    qreal rotation = 0; // radians
    qreal scale = 1;
    qreal rotationInDeg() const;
};

// A labelled dot of the debug overlay.
class TrackPoint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QPointF position READ position NOTIFY changed)
public:
    static constexpr qreal RADIUS = 3;
    static constexpr qreal LABEL_DX = 8;
    static constexpr qreal LABEL_DY = 11;

    explicit TrackPoint(const QString& label, QObject* parent = nullptr) : QObject(parent), label_(label) {}
    const QString& label() const { return label_; }
    QPointF position() const { return position_; }
    // A non-empty label replaces the label; a point moves the dot.
    void update(const QString& label, std::optional<QPointF> point = {});

signals:
    void changed();

private:
    QString label_;
    QPointF position_;
};

// Moves, turns and scales the stickers placed on the photo, and deletes the one dropped on
// the bin. Any number of stickers are registered; at most one is active and carries the frame:
// a bounding box over it, a border and four corner handles. A drag on the sticker moves it, a
// drag on a handle turns and scales it about its centre, two-finger gestures over the container
// turn and scale it, and a release with its centre near the bin deletes it.
//
// Plain geometry: the manager is a node of the active sticker's container, placed directly above
// the sticker, and works in that container's coordinates (the photo area, at the screen's origin
// unscaled, so these are screen pixels). Its view draws the layers it exposes.
class FreeTransformManager : public DisplayNode {
    Q_OBJECT
    Q_PROPERTY(PlacedClip* bin READ bin WRITE set_bin NOTIFY bin_changed)
    Q_PROPERTY(bool enabled READ enabled WRITE set_enabled NOTIFY layers_changed)
    Q_PROPERTY(bool visible READ visible NOTIFY layers_changed)
    Q_PROPERTY(QMatrix4x4 box_matrix READ box_matrix NOTIFY frame_changed)
    Q_PROPERTY(qreal box_width READ box_width NOTIFY frame_changed)
    Q_PROPERTY(qreal box_height READ box_height NOTIFY frame_changed)
    Q_PROPERTY(QVariantList handles READ handle_points NOTIFY frame_changed)
    Q_PROPERTY(qreal handle_rotation READ handle_rotation NOTIFY frame_changed)
    Q_PROPERTY(bool handles_visible READ handles_visible NOTIFY layers_changed)
    Q_PROPERTY(qreal handles_opacity READ handles_opacity NOTIFY layers_changed)
    Q_PROPERTY(bool handles_touchable READ handles_touchable NOTIFY layers_changed)
    Q_PROPERTY(bool box_touchable READ box_touchable NOTIFY layers_changed)
    Q_PROPERTY(qreal boundingBoxOutlineThickness READ boundingBoxOutlineThickness WRITE setBoundingBoxOutlineThickness NOTIFY frame_changed)
    Q_PROPERTY(QColor boundingBoxOutlineColor READ boundingBoxOutlineColor WRITE setBoundingBoxOutlineColor NOTIFY frame_changed)
    Q_PROPERTY(bool showInterestingStuff READ showInterestingStuff WRITE setShowInterestingStuff NOTIFY debug_changed)
    Q_PROPERTY(QVariantList guide_lines READ guide_lines NOTIFY debug_changed)
    Q_PROPERTY(QList<QObject*> track_points READ track_points CONSTANT)

public:
    static constexpr qreal DEFAULT_MIN_SCALE = 0.1;
    static constexpr qreal DEFAULT_MAX_SCALE = 10;
    static constexpr qreal HANDLE_SIZE = 12;
    static constexpr qreal HANDLE_INNER = 10;
    // Half the side of the square a finger may touch to take a handle (larger than its picture).
    static constexpr qreal HANDLE_TOUCH = 24;
    static constexpr qreal BIN_DISTANCE = 80;
    static constexpr qreal LEFT_OPACITY = 0.3;
    static constexpr qreal GUIDE_WIDTH = 3;
    static constexpr qreal GUIDE_OPACITY = 0.6;

    enum Part { NO_PART = -1, HANDLE_TOP_LEFT = 0, HANDLE_TOP_RIGHT, HANDLE_BOTTOM_RIGHT, HANDLE_BOTTOM_LEFT, BOX };
    enum DragMode { MOVE, HANDLE };

    // gestures: whether the device reports two-finger gestures (their handlers are attached
    // only then).
    explicit FreeTransformManager(PointerStage& stage, bool show_interesting_stuff = false, bool gestures = true,
                                  QObject* parent = nullptr);
    ~FreeTransformManager() override;

    PlacedClip* bin() const { return bin_; }
    void set_bin(PlacedClip* bin);

    void registerSprite(TransformSprite* sprite, std::optional<TransformConfig> config = {});
    void deregisterSprite(TransformSprite* sprite);
    bool is_registered(const TransformSprite* sprite) const { return touch_handlers_.contains(sprite); }
    void activateSprite(TransformSprite* sprite, std::optional<TransformConfig> config = {});
    // Deregisters the sticker and takes it out of its container; the active one leaves the
    // frame empty. The bin does this; so does an undo of a placement.
    void removeSprite(TransformSprite* sprite);

    Q_INVOKABLE void hideHandlers();
    Q_INVOKABLE void showHandlers();
    Q_INVOKABLE void disableHandlers();
    Q_INVOKABLE void enableHandlers();

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool visible() const { return visible_; }

    void setScale(qreal s);
    void setRotate(qreal radians);
    void setRotateDeg(qreal degrees);
    void setPos(qreal x, qreal y);
    void setWidth(qreal w);
    void setHeight(qreal h);
    void setSize(qreal w, qreal h);
    qreal minScale() const;
    qreal maxScale() const;
    bool noActiveTarget() const { return active_.isNull(); }
    TransformSprite* getDispObj() const { return active_; }
    void updateAfterChange();
    bool bringTargetToTop() const { return bring_to_top_; }
    void setBringTargetToTop(bool on) { bring_to_top_ = on; }
    bool showInterestingStuff() const { return show_debug_; }
    void setShowInterestingStuff(bool on);
    void cleanup();

    // The clockwise angle of a point about a centre from straight up, 0 to 2π; on an axis the
    // active configuration's previous quadrant decides. Stores the quadrant as prevQuad.
    qreal getAngleFromMouseCoord(const QPointF& point, const QPointF& centre);

    // Touch-downs on the manager's own parts, in the container's coordinates.
    void box_touched(const QPointF& point);
    void handle_touched(int handle);
    // The part a touch at the point lands on (handles above the box), or NO_PART.
    int part_at(const QPointF& point) const;
    bool hit(const QPointF& point) const override { return part_at(point) != NO_PART; }
    void touch_down(const QPointF& point) override;

    // State, for the view and tests.
    QPointF stored_position() const { return position_; }
    qreal stored_rotation() const { return rotation_; }
    qreal stored_scale() const { return scale_; }
    bool drag_in_progress() const { return drag_; }
    DragMode drag_mode() const { return mode_; }
    const TransformConfig* configuration(const TransformSprite* sprite) const;
    QMatrix4x4 box_matrix() const { return QMatrix4x4(box_transform_); }
    const QTransform& box_transform() const { return box_transform_; }
    qreal box_width() const { return box_size_.width(); }
    qreal box_height() const { return box_size_.height(); }
    QPointF handle(int i) const { return handles_.at(i); }
    QVariantList handle_points() const;
    qreal handle_rotation() const;
    bool handles_visible() const { return handles_visible_; }
    qreal handles_opacity() const { return handles_opacity_; }
    bool handles_touchable() const { return handles_touchable_; }
    bool box_touchable() const { return box_touchable_; }
    bool pointer_over() const { return over_; }
    qreal boundingBoxOutlineThickness() const { return outline_thickness_; }
    void setBoundingBoxOutlineThickness(qreal t);
    QColor boundingBoxOutlineColor() const { return outline_color_; }
    void setBoundingBoxOutlineColor(const QColor& c);
    QVariantList guide_lines() const { return guide_lines_; }
    QList<QObject*> track_points() const;

signals:
    void ontransform(const FreeTransformEvent& event);
    void bin_changed();
    void frame_changed();
    void layers_changed();
    void debug_changed();
    // For an undo of the last change: a drag or a run of gestures is about to change the
    // sticker; the run ends at the next release; a sticker is about to go into the bin.
    void change_begun(TransformSprite* sprite);
    void changes_ended();
    void sprite_binned(TransformSprite* sprite, int index);

private:
    void finish_activation();
    void measure();
    void place_handles();
    void apply_stored();
    void take_transform(const QTransform& t);
    void send_event();
    void move_start(const QPointF& point);
    void on_move(const QPointF& point);
    void on_release(const QPointF& point, const QString& target);
    void on_pointer_at(const QPointF& point, bool present);
    void on_zoom(qreal sx, qreal sy);
    void on_rotate(qreal degrees);
    void begin_gesture();
    void attach_gestures(bool on);
    void set_layers(bool handles_visible, qreal handles_opacity);
    void set_handles_touchable(bool on);
    void clear_debug_lines();
    TransformConfig& active_config();
    const TransformConfig& active_config() const;

    PointerStage& stage_;
    bool gestures_;
    QPointer<PlacedClip> bin_;
    QPointer<TransformSprite> active_;
    QPointer<NodeContainer> target_container_;
    QPointer<NodeContainer> remembered_container_;
    QHash<const TransformSprite*, TransformConfig> configs_;
    QHash<const TransformSprite*, QMetaObject::Connection> touch_handlers_;
    TransformConfig none_;

    QPointF position_;
    qreal rotation_ = 0;
    qreal scale_ = 1;
    QSizeF natural_;
    QPointF local_centre_;

    DragMode mode_ = MOVE;
    bool drag_ = false;
    bool gesture_run_ = false;
    QPointF start_point_;
    QPointF start_centre_;
    qreal start_angle_ = 0;
    qreal start_distance_ = 0;
    qreal start_rotation_ = 0;
    qreal start_scale_ = 1;
    QPointF start_position_;

    bool bring_to_top_ = true;
    bool enabled_ = true;
    bool visible_ = true;
    bool inputs_on_ = true;
    bool over_ = false;
    QTransform box_transform_;
    QSizeF box_size_;
    bool box_touchable_ = true;
    std::array<QPointF, 4> handles_{};
    bool handles_visible_ = true;
    qreal handles_opacity_ = 1;
    bool handles_touchable_ = true;
    bool handles_off_by_deregister_ = false;
    qreal outline_thickness_ = 2;
    QColor outline_color_ = QColor(0x55, 0x55, 0xff);

    bool show_debug_ = false;
    QVariantList guide_lines_;
    std::array<TrackPoint*, 3> track_{};

    bool stage_listening_ = false;
    QList<QMetaObject::Connection> stage_hooks_;
    QMetaObject::Connection pointer_hook_;
    QList<QMetaObject::Connection> gesture_hooks_;
    QMetaObject::Connection wait_hook_;
};
