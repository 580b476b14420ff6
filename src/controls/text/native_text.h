#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QVariant>

// A text input of the platform (its own editing, selection, input methods and on-screen
// keyboard) placed among the app's content like any other part: it follows the field's
// position and width, draws an optional border, and can be frozen into a still picture.
//
// The view (NativeTextView.qml) holds the platform's input. It binds the input to the
// pass-through properties, reports what the input does through the input_*() calls, and tells
// the field when it is placed on the stage and removed from it. Positions are in the
// coordinates of the view's parent, the field's stage. Layout runs only while on the stage; a
// field once removed is released for good and never shows an input again.
class NativeText : public QObject {
    Q_OBJECT
    // Geometry: setting x, y or width lays out again; setting height is ignored.
    Q_PROPERTY(qreal x READ x WRITE set_x NOTIFY geometry_changed)
    Q_PROPERTY(qreal y READ y WRITE set_y NOTIFY geometry_changed)
    Q_PROPERTY(int width READ width WRITE set_width NOTIFY geometry_changed)
    Q_PROPERTY(int height READ height WRITE set_height NOTIFY layout_changed)
    Q_PROPERTY(int numberOfLines READ numberOfLines CONSTANT)
    Q_PROPERTY(bool multiline READ multiline CONSTANT)
    Q_PROPERTY(bool visible READ visible WRITE set_visible NOTIFY visible_changed)
    Q_PROPERTY(int borderThickness READ borderThickness WRITE set_borderThickness NOTIFY border_changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE set_borderColor NOTIFY border_changed)
    Q_PROPERTY(int borderCornerSize READ borderCornerSize WRITE set_borderCornerSize NOTIFY border_changed)

    // Passed straight to the input.
    Q_PROPERTY(QString autoCapitalize READ autoCapitalize WRITE set_autoCapitalize NOTIFY input_changed)
    Q_PROPERTY(bool autoCorrect READ autoCorrect WRITE set_autoCorrect NOTIFY input_changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY input_changed)
    Q_PROPERTY(bool displayAsPassword READ displayAsPassword WRITE set_displayAsPassword NOTIFY input_changed)
    Q_PROPERTY(bool editable READ editable WRITE set_editable NOTIFY input_changed)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE set_fontFamily NOTIFY input_changed)
    Q_PROPERTY(QString fontPosture READ fontPosture WRITE set_fontPosture NOTIFY input_changed)
    Q_PROPERTY(int fontSize READ fontSize WRITE set_fontSize NOTIFY input_changed)
    Q_PROPERTY(QString fontWeight READ fontWeight WRITE set_fontWeight NOTIFY input_changed)
    Q_PROPERTY(QString locale READ locale WRITE set_locale NOTIFY input_changed)
    Q_PROPERTY(int maxChars READ maxChars WRITE set_maxChars NOTIFY input_changed)
    Q_PROPERTY(QString restrict READ restrict WRITE set_restrict NOTIFY input_changed)
    Q_PROPERTY(QString returnKeyLabel READ returnKeyLabel WRITE set_returnKeyLabel NOTIFY input_changed)
    Q_PROPERTY(QString softKeyboardType READ softKeyboardType WRITE set_softKeyboardType NOTIFY input_changed)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString textAlign READ textAlign WRITE set_textAlign NOTIFY input_changed)
    Q_PROPERTY(int selectionActiveIndex READ selectionActiveIndex NOTIFY selection_changed)
    Q_PROPERTY(int selectionAnchorIndex READ selectionAnchorIndex NOTIFY selection_changed)

    // For the view: the stage, the layout's results and the input's settings in Qt's terms.
    Q_PROPERTY(bool on_stage READ on_stage NOTIFY stage_changed)
    Q_PROPERTY(bool released READ released NOTIFY stage_changed)
    Q_PROPERTY(qreal line_height READ line_height NOTIFY layout_changed)
    Q_PROPERTY(QRect view_port READ view_port NOTIFY layout_changed)
    Q_PROPERTY(QRectF border_rect READ border_rect NOTIFY layout_changed)
    Q_PROPERTY(bool input_shown READ input_shown NOTIFY shown_changed)
    Q_PROPERTY(bool frozen READ frozen NOTIFY shown_changed)
    Q_PROPERTY(QVariant snapshot READ snapshot_value NOTIFY shown_changed)
    Q_PROPERTY(int input_method_hints READ input_method_hints NOTIFY input_changed)
    Q_PROPERTY(int enter_key_type READ enter_key_type NOTIFY input_changed)
    Q_PROPERTY(int horizontal_alignment READ horizontal_alignment NOTIFY input_changed)
    Q_PROPERTY(int maximum_length READ maximum_length NOTIFY input_changed)
    Q_PROPERTY(QString restrict_pattern READ restrict_pattern NOTIFY input_changed)
    Q_PROPERTY(QRegularExpression restrict_expression READ restrict_expression NOTIFY input_changed)

public:
    // The key code of the return key in key events.
    static constexpr int KEY_RETURN = 13;

    explicit NativeText(int lines = 1, QObject* parent = nullptr);

    qreal x() const { return x_; }
    qreal y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void set_x(qreal x);
    void set_y(qreal y);
    void set_width(int width);
    void set_height(int) {}
    int numberOfLines() const { return lines_; }
    bool multiline() const { return lines_ > 1; }
    bool visible() const { return visible_; }
    void set_visible(bool visible);
    int borderThickness() const { return border_thickness_; }
    void set_borderThickness(int thickness);
    QColor borderColor() const { return border_color_; }
    void set_borderColor(const QColor& color);
    int borderCornerSize() const { return border_corner_; }
    void set_borderCornerSize(int size);

    QString autoCapitalize() const { return auto_capitalize_; }
    void set_autoCapitalize(const QString& value);
    bool autoCorrect() const { return auto_correct_; }
    void set_autoCorrect(bool value);
    QColor color() const { return color_; }
    void set_color(const QColor& value);
    bool displayAsPassword() const { return password_; }
    void set_displayAsPassword(bool value);
    bool editable() const { return editable_; }
    void set_editable(bool value);
    QString fontFamily() const { return font_family_; }
    void set_fontFamily(const QString& value);
    QString fontPosture() const { return font_posture_; }
    void set_fontPosture(const QString& value);
    int fontSize() const { return font_size_; }
    void set_fontSize(int value);
    QString fontWeight() const { return font_weight_; }
    void set_fontWeight(const QString& value);
    QString locale() const { return locale_; }
    void set_locale(const QString& value);
    int maxChars() const { return max_chars_; }
    void set_maxChars(int value);
    QString restrict() const { return restrict_; }
    void set_restrict(const QString& value);
    QString returnKeyLabel() const { return return_key_label_; }
    void set_returnKeyLabel(const QString& value);
    QString softKeyboardType() const { return soft_keyboard_type_; }
    void set_softKeyboardType(const QString& value);
    QString text() const { return text_; }
    void set_text(const QString& value);
    QString textAlign() const { return text_align_; }
    void set_textAlign(const QString& value);
    int selectionActiveIndex() const { return active_; }
    int selectionAnchorIndex() const { return anchor_; }

    // Gives the input the keyboard focus (on the stage only).
    Q_INVOKABLE void assignFocus();
    Q_INVOKABLE void selectRange(int anchor, int active);
    // Replaces the input by a picture of it with the border drawn over it (on the stage only;
    // the picture comes with the next frame). unfreeze() shows the input again.
    Q_INVOKABLE void freeze();
    Q_INVOKABLE void unfreeze();

    bool on_stage() const { return on_stage_; }
    bool released() const { return released_; }
    qreal line_height() const { return line_height_; }
    QRect view_port() const { return view_port_; }
    QRectF border_rect() const { return border_rect_; }
    bool input_shown() const { return on_stage_ && visible_ && !frozen_; }
    bool frozen() const { return frozen_; }
    // The input has the keyboard focus (it may keep it while hidden).
    bool focused() const { return focused_; }
    const QImage& snapshot() const { return snapshot_; }
    QVariant snapshot_value() const { return frozen_ ? QVariant(snapshot_) : QVariant(); }
    int input_method_hints() const;
    int enter_key_type() const;
    int horizontal_alignment() const;
    int maximum_length() const;
    QString restrict_pattern() const { return restrict_pattern_; }
    QRegularExpression restrict_expression() const { return QRegularExpression(restrict_pattern_); }

    // Ascent plus descent of one line of "QQQ" in the field's font.
    qreal measure_line_height() const;
    // A restrict text (ranges with "-", "^" switching to excluded characters, "\" escaping)
    // as a pattern that whole texts of allowed characters match; empty for no restriction.
    static QString restrict_to_pattern(const QString& restrict);
    // Key codes of key events: the return key 13, letters as capitals, others as Qt's.
    static int key_code(int qt_key);

    // From the view.
    // True when this call placed the field: a released field, or one already placed, is not.
    Q_INVOKABLE bool placed_on_stage();
    Q_INVOKABLE void removed_from_stage();
    Q_INVOKABLE void input_text(const QString& text, bool by_user);
    Q_INVOKABLE void input_selection(int cursor, int start, int end);
    Q_INVOKABLE void input_focus(bool focused);
    Q_INVOKABLE void input_key(bool down, int qt_key);
    Q_INVOKABLE void input_keyboard(bool shown);
    // The input drawn into a picture of the view port's size; anything but a QImage: none.
    Q_INVOKABLE void input_picture(const QVariant& picture);

signals:
    // What the input does; the field is the sender and carries the input's text and color.
    void change();
    void focus_in();
    void focus_out();
    void key_down(int key_code);
    void key_up(int key_code);
    void soft_keyboard_activating();
    void soft_keyboard_activate();
    void soft_keyboard_deactivate();

    // Asks of the view.
    void focus_requested();
    // Hidden while focused: the input gives the focus up (and reports focus_out).
    void focus_release_requested();
    void select_requested(int anchor, int active);
    void picture_requested(QSize size);

    void geometry_changed();
    void layout_changed();
    void visible_changed();
    void border_changed();
    void input_changed();
    void text_changed();
    void selection_changed();
    void stage_changed();
    void shown_changed();

private:
    void layout();
    void set_frozen(bool frozen, const QImage& picture = {});
    template <typename T>
    void set_input(T& member, const T& value, bool relayout = false);

    const int lines_;
    qreal x_ = 0;
    qreal y_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    int border_thickness_ = 0;
    QColor border_color_ = QColor(0, 0, 0);
    int border_corner_ = 0;

    QString auto_capitalize_ = QStringLiteral("none");
    bool auto_correct_ = false;
    QColor color_ = QColor(0, 0, 0);
    bool password_ = false;
    bool editable_ = true;
    QString font_family_;
    QString font_posture_ = QStringLiteral("normal");
    int font_size_ = 12;
    QString font_weight_ = QStringLiteral("normal");
    QString locale_ = QStringLiteral("en");
    int max_chars_ = 0;
    QString restrict_;
    QString restrict_pattern_;
    QString return_key_label_ = QStringLiteral("default");
    QString soft_keyboard_type_ = QStringLiteral("default");
    QString text_;
    QString text_align_ = QStringLiteral("start");
    int active_ = 0;
    int anchor_ = 0;

    bool on_stage_ = false;
    bool released_ = false;
    bool focused_ = false;
    bool keyboard_shown_ = false;
    qreal line_height_ = 0;
    QRect view_port_;
    QRectF border_rect_;
    bool frozen_ = false;
    bool picture_pending_ = false;
    QImage snapshot_;
};
