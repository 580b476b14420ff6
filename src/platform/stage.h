#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QWindow;

// The one window's stage: a 640 x 960 portrait design stage (960 x 640 in landscape)
// scaled to the window keeping its aspect; alignment, scale mode, background colour, keep-awake.
class Stage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool landscape READ landscape NOTIFY orientation_changed)
    Q_PROPERTY(int design_width READ design_width NOTIFY orientation_changed)
    Q_PROPERTY(int design_height READ design_height NOTIFY orientation_changed)
    Q_PROPERTY(QColor background_color READ background_color NOTIFY background_color_changed)
    Q_PROPERTY(QString align READ align NOTIFY layout_changed)
    Q_PROPERTY(QString scale_mode READ scale_mode NOTIFY layout_changed)
    Q_PROPERTY(bool keep_awake READ keep_awake NOTIFY keep_awake_changed)
    Q_PROPERTY(QSize resolution READ resolution NOTIFY resolution_changed)
    Q_PROPERTY(bool touch_points READ touch_points NOTIFY touch_mode_changed)

public:
    static constexpr int SHORT_SIDE = 640;
    static constexpr int LONG_SIDE = 960;

    using QObject::QObject;

    bool landscape() const { return landscape_; }
    int design_width() const { return landscape_ ? LONG_SIDE : SHORT_SIDE; }
    int design_height() const { return landscape_ ? SHORT_SIDE : LONG_SIDE; }
    QColor background_color() const { return background_; }
    QString align() const { return align_; }
    QString scale_mode() const { return scale_mode_; }
    bool keep_awake() const { return keep_awake_; }
    // The device's screen as reported for its natural portrait orientation: X (width) is the
    // window's short side, Y (height) its long side; the design stage's before a window is attached.
    QSize resolution() const { return resolution_; }
    // The same in the screen's own pixels (the window's size times its device pixel ratio):
    // 1080 x 1920 on such a phone.
    QSize pixel_resolution() const;
    // The app-wide touch input: the default (false) reports two-finger gestures and one finger
    // as the pointer; true reports every finger as a touch point of its own.
    bool touch_points() const { return touch_points_; }

    void set_landscape(bool landscape);
    void set_background_color(const QColor& color);
    // align: "TL", "T", "C", ...; scale mode: "showAll" (fit, keep aspect) or "noScale".
    void set_layout(const QString& align, const QString& scale_mode);
    // Recorded; a desktop has no way to keep the screen on.
    void set_keep_awake(bool on);
    void set_touch_points(bool on);

    // The window follows the orientation: on a desktop its width and height swap. The
    // resolution follows the window's size.
    void attach_window(QWindow* window);

signals:
    void orientation_changed();
    void background_color_changed();
    void layout_changed();
    void keep_awake_changed();
    void resolution_changed();
    void touch_mode_changed();

private:
    bool landscape_ = false;
    QColor background_ = QColor(QStringLiteral("#8fd3ff"));
    QString align_ = QStringLiteral("C");
    QString scale_mode_ = QStringLiteral("showAll");
    bool keep_awake_ = false;
    QPointer<QWindow> window_;
    QSize resolution_{SHORT_SIDE, LONG_SIDE};
    bool touch_points_ = false;
};
