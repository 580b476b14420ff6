/*
 * Holds the state of a text field whose actual input lives in a view. Settings are stored here and
 * translated into Qt hints, key types, alignment and a validation pattern, and layout() derives
 * the geometry from the font. Requests go out to the view as signals, and the view reports back
 * through the input_ methods, which are ignored while the field is off stage. A field goes on
 * stage once: after removed_from_stage() it cannot be placed again. While frozen, a snapshot of
 * the input with its border is held.
 */
#include "controls/text/native_text.h"

#include "core/diagnostics.h"
#include "platform/camera/frame_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QTextLayout>

namespace {
// The snapshot is drawn by the picture item; make it known before any view loads.
void register_picture_type()
{
    FrameView::register_type();
}
// The macro has the function called when the QCoreApplication object is constructed.
Q_COREAPP_STARTUP_FUNCTION(register_picture_type)

constexpr int NO_LIMIT = 32767; // the longest text the input takes
}

// A line count below 1 becomes 1, so the height computed in layout() always covers at least one
// line.
NativeText::NativeText(int lines, QObject* parent) : QObject(parent), lines_(lines > 0 ? lines : 1)
{
    FrameView::register_type();
}

// Stores and announces a setting only if it differs. Callers clamp the value first, so an
// out-of-range value that clamps to the current one emits nothing. relayout is for settings that
// change the measured line height.
template <typename T>
void NativeText::set_input(T& member, const T& value, bool relayout)
{
    if (member == value)
        return;
    member = value;
    emit input_changed();
    if (relayout)
        layout();
}

void NativeText::set_x(qreal x)
{
    // The position is stored and announced even off stage, where layout() returns at once;
    // placed_on_stage() runs the layout later with the stored values.
    x_ = x;
    emit geometry_changed();
    layout();
}

void NativeText::set_y(qreal y)
{
    y_ = y;
    emit geometry_changed();
    layout();
}

void NativeText::set_width(int width)
{
    width_ = std::max(width, 0);
    emit geometry_changed();
    layout();
}

void NativeText::set_visible(bool visible)
{
    if (visible == visible_)
        return;
    // Taken before the change, so that shown_changed() is emitted only if the switch really alters
    // what input_shown() answers.
    const bool was = input_shown();
    visible_ = visible;
    emit visible_changed();
    if (was != input_shown())
        emit shown_changed();
    // A hidden input keeps the keyboard focus unless told: shown again, a tap on it would then
    // bring no focus_in, and what is typed would go where the focus was left.
    if (!visible && focused_)
        emit focus_release_requested();
}

void NativeText::set_borderThickness(int thickness)
{
    border_thickness_ = std::max(thickness, 0);
    emit border_changed();
    layout();
}

void NativeText::set_borderColor(const QColor& color)
{
    border_color_ = color;
    emit border_changed();
}

void NativeText::set_borderCornerSize(int size)
{
    border_corner_ = std::max(size, 0);
    emit border_changed();
    layout();
}

void NativeText::set_autoCapitalize(const QString& value) { set_input(auto_capitalize_, value); }
void NativeText::set_autoCorrect(bool value) { set_input(auto_correct_, value); }
void NativeText::set_color(const QColor& value) { set_input(color_, value); }
void NativeText::set_displayAsPassword(bool value) { set_input(password_, value); }
void NativeText::set_editable(bool value) { set_input(editable_, value); }
// Family, posture, size and weight feed measure_line_height(), so these four setters ask for a new
// layout.
void NativeText::set_fontFamily(const QString& value) { set_input(font_family_, value, true); }
void NativeText::set_fontPosture(const QString& value) { set_input(font_posture_, value, true); }
// QFont::setPixelSize() needs a size above zero.
void NativeText::set_fontSize(int value) { set_input(font_size_, std::max(value, 1), true); }
void NativeText::set_fontWeight(const QString& value) { set_input(font_weight_, value, true); }
void NativeText::set_locale(const QString& value) { set_input(locale_, value); }
void NativeText::set_maxChars(int value) { set_input(max_chars_, std::max(value, 0)); }
void NativeText::set_returnKeyLabel(const QString& value) { set_input(return_key_label_, value); }
void NativeText::set_softKeyboardType(const QString& value) { set_input(soft_keyboard_type_, value); }
void NativeText::set_textAlign(const QString& value) { set_input(text_align_, value); }

void NativeText::set_restrict(const QString& value)
{
    // The pattern is built first, so a listener to input_changed() already finds the one that
    // belongs to the new value.
    restrict_pattern_ = restrict_to_pattern(value);
    set_input(restrict_, value);
}

void NativeText::set_text(const QString& value)
{
    if (value == text_)
        return;
    // Text set by the program emits text_changed() only; change() is kept for edits that
    // input_text() reports as the user's.
    text_ = value;
    emit text_changed();
}

int NativeText::input_method_hints() const
{
    // Hints add up as flags, and a setting with an unlisted value adds none. The keyboard types
    // exclude each other, while the capitalisation, correction, password and multi-line hints
    // combine with them.
    int hints = Qt::ImhNone;
    if (auto_capitalize_ == u"none")
        hints |= Qt::ImhNoAutoUppercase;
    else if (auto_capitalize_ == u"all")
        hints |= Qt::ImhPreferUppercase;
    if (!auto_correct_)
        hints |= Qt::ImhNoPredictiveText;
    if (soft_keyboard_type_ == u"url")
        hints |= Qt::ImhUrlCharactersOnly;
    else if (soft_keyboard_type_ == u"number")
        hints |= Qt::ImhPreferNumbers;
    else if (soft_keyboard_type_ == u"decimalpad")
        hints |= Qt::ImhFormattedNumbersOnly;
    else if (soft_keyboard_type_ == u"email")
        hints |= Qt::ImhEmailCharactersOnly;
    else if (soft_keyboard_type_ == u"phone")
        hints |= Qt::ImhDialableCharactersOnly;
    // A password is never learnt, predicted or shown by the input method.
    if (password_)
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText;
    if (multiline())
        hints |= Qt::ImhMultiLine;
    return hints;
}

int NativeText::enter_key_type() const
{
    if (return_key_label_ == u"done")
        return Qt::EnterKeyDone;
    if (return_key_label_ == u"go")
        return Qt::EnterKeyGo;
    if (return_key_label_ == u"next")
        return Qt::EnterKeyNext;
    if (return_key_label_ == u"search")
        return Qt::EnterKeySearch;
    return Qt::EnterKeyDefault;
}

int NativeText::horizontal_alignment() const
{
    if (text_align_ == u"right" || text_align_ == u"end")
        return Qt::AlignRight;
    if (text_align_ == u"center")
        return Qt::AlignHCenter;
    // Every other value, "start" and "justify" included, aligns left.
    return Qt::AlignLeft;
}

int NativeText::maximum_length() const
{
    // A limit of 0 means none of its own: 0 gives 32767, 20 gives 20, and 40000 is cut to 32767.
    return max_chars_ > 0 ? std::min(max_chars_, NO_LIMIT) : NO_LIMIT;
}

// Turns a list of allowed characters and ranges, where ^ switches between adding and removing,
// into a regular expression for the whole text. For "a-z^q" the range is added first, then q is
// taken out by a lookahead placed in front, so "abc" matches and "aqc" does not. An empty list
// gives an empty pattern.
QString NativeText::restrict_to_pattern(const QString& restrict)
{
    if (restrict.isEmpty())
        return {};
    const auto literal = [](QChar c) { return QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16); };
    // One character of the allowed set. The items are read in order, each adding characters
    // to the set or taking them out, so that the last item naming a character decides.
    bool including = !restrict.startsWith(u'^');
    // (?!) matches nothing and is the start for adding; a leading ^ starts from [\s\S], which is
    // any character, and takes away from it. A lone "^" therefore allows any text.
    QString one = including ? QStringLiteral("(?!)") : QStringLiteral("[\\s\\S]");
    QString items;
    // Wraps the set built so far with the collected items: an alternative when adding, a negative
    // lookahead when removing. It has to run before including flips, because the items belong to
    // the mode they were read in.
    const auto flush = [&] {
        if (items.isEmpty())
            return;
        one = including ? QStringLiteral("(?:[%1]|%2)").arg(items, one) : QStringLiteral("(?![%1])%2").arg(items, one);
        items.clear();
    };
    const qsizetype n = restrict.size();
    qsizetype i = including ? 0 : 1;
    // A backslash makes the next character an ordinary one, so \^ and \- can be listed. A
    // backslash at the very end stands for itself.
    const auto next_char = [&](qsizetype& at) {
        if (restrict[at] == u'\\' && at + 1 < n)
            ++at;
        return restrict[at++];
    };
    while (i < n) {
        if (restrict[i] == u'^') {
            flush();
            including = !including;
            ++i;
            continue;
        }
        const QChar first = next_char(i);
        QString item = literal(first);
        // A dash counts as a range only if something follows it; in "a-" it is read as a character
        // on the next round.
        if (i + 1 < n && restrict[i] == u'-') {
            ++i;
            const QChar last = next_char(i);
            // A range written backwards, such as z-a, is turned round, since a reversed range
            // inside brackets is an invalid expression.
            if (last >= first)
                item += u'-' + literal(last);
            else
                item = literal(last) + u'-' + literal(first);
        }
        items += item;
    }
    flush();
    // The star also lets the empty text match, so a field can be cleared.
    return QStringLiteral("(?:%1)*").arg(one);
}

int NativeText::key_code(int qt_key)
{
    switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KEY_RETURN;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    // Unlisted keys keep Qt's value, so Qt::Key_A is reported as 65.
    default:
        return qt_key;
    }
}

// Lays out one sample line in the field's font and adds its ascent and descent; leading is not
// included. An invalid line measures 0.
qreal NativeText::measure_line_height() const
{
    QFont font(font_family_);
    font.setPixelSize(font_size_);
    font.setBold(font_weight_ == u"bold");
    font.setItalic(font_posture_ == u"italic");
    QTextLayout sample(QStringLiteral("QQQ"), font);
    sample.beginLayout();
    const QTextLine line = sample.createLine();
    sample.endLayout();
    return line.isValid() ? line.ascent() + line.descent() : 0;
}

void NativeText::layout()
{
    // Off stage nothing is measured, so the earlier geometry values stay until the field is
    // placed.
    if (!on_stage_)
        return;
    const qreal b = border_thickness_;
    line_height_ = measure_line_height();
    // With a line height of 20, 2 lines and a border of 3, this is 40 + 6 + 4 = 50; a fraction is
    // cut off.
    height_ = int(line_height_ * lines_ + 2 * b + 4);
    // The view port starts inside the border. A width of 100 with a border of 4 leaves 90, and one
    // line of height 20 at font size 16 gets 24. The lower bound of 0 keeps a thick border on a
    // narrow field from giving a negative size.
    view_port_ = QRect(qRound(x_ + b), qRound(y_ + b), std::max(0, qRound(width_ - 2.5 * b)),
                       std::max(0, qRound((2 * line_height_ - font_size_) * lines_)));
    // Relative to the field's own origin, unlike view_port_, which includes x_ and y_.
    border_rect_ = QRectF(0, 0, std::max(0.0, width_ - b), height_);
    emit layout_changed();
}

void NativeText::assignFocus()
{
    // A request made while the input is not shown is dropped, not remembered.
    if (input_shown())
        emit focus_requested();
}

void NativeText::selectRange(int anchor, int active)
{
    // On stage the stored selection is left alone here and changes when input_selection() reports
    // one. Off stage it is stored directly, held within the text: with 5 characters, (-2, 9)
    // becomes 0 and 5.
    if (on_stage_) {
        emit select_requested(anchor, active);
        return;
    }
    const int n = int(text_.size());
    anchor_ = std::clamp(anchor, 0, n);
    active_ = std::clamp(active, 0, n);
    emit selection_changed();
}

void NativeText::freeze()
{
    if (!on_stage_ || frozen_)
        return;
    // Freezing takes two steps: frozen_ stays false until input_picture() delivers the image.
    picture_pending_ = true;
    emit picture_requested(view_port_.size());
}

void NativeText::unfreeze()
{
    // Cancels a request still under way, so a picture that arrives after this is ignored by
    // input_picture().
    picture_pending_ = false;
    if (frozen_)
        set_frozen(false);
}

void NativeText::input_picture(const QVariant& value)
{
    if (!picture_pending_ || !on_stage_)
        return;
    const QImage input = value.value<QImage>();
    picture_pending_ = false;
    // At least one pixel each way, because an image of zero size is null and cannot be painted on.
    QImage picture(view_port_.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the areas not drawn over must be transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // The input's picture is scaled to the view port if its size differs. Without one, the
    // snapshot holds just the border.
    if (!input.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(view_port_.size())), input);
    if (border_thickness_ > 0) {
        // The border as it stands on screen: the field's origin lies one thickness up and left.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-border_thickness_, -border_thickness_);
        const qreal b = border_thickness_;
        painter.setPen(QPen(border_color_, b));
        painter.setBrush(Qt::NoBrush);
        const qreal r = border_corner_ / 2.0;
        // A pen paints half its width on either side of the path, so insetting by b / 2 keeps the
        // stroke within border_rect_. A corner size of 10 gives a radius of 5.
        painter.drawRoundedRect(border_rect_.adjusted(b / 2, b / 2, -b / 2, -b / 2), r, r);
    }
    // Painting ends before the image is copied into snapshot_, so the copy does not share pixels
    // with an active painter.
    painter.end();
    set_frozen(true, picture);
}

void NativeText::set_frozen(bool frozen, const QImage& picture)
{
    frozen_ = frozen;
    // Leaving the frozen state drops the image, which frees its memory once no one else holds a
    // copy.
    snapshot_ = frozen ? picture : QImage();
    emit shown_changed();
}

bool NativeText::placed_on_stage()
{
    if (released_) {
        trace(QStringLiteral("[NativeText] a removed field is not placed again"));
        return false;
    }
    if (on_stage_)
        return false;
    on_stage_ = true;
    emit stage_changed();
    emit shown_changed();
    // Has to follow on_stage_ = true, without which layout() returns at once.
    layout();
    return true;
}

void NativeText::removed_from_stage()
{
    if (!on_stage_)
        return;
    // The state is reset before the signals go out, so listeners find the field already off stage
    // and unfrozen.
    picture_pending_ = false;
    frozen_ = false;
    snapshot_ = QImage();
    on_stage_ = false;
    released_ = true;
    // focus_out() is sent from here because input_focus() ignores reports once on_stage_ is false.
    if (focused_) {
        focused_ = false;
        emit focus_out();
    }
    emit stage_changed();
    emit shown_changed();
}

void NativeText::input_text(const QString& text, bool by_user)
{
    if (!on_stage_)
        return;
    const bool changed = text != text_;
    text_ = text;
    if (changed)
        emit text_changed();
    // A user edit is reported even if the text ends up equal to the stored one, and after
    // text_changed(), so listeners to change() read the new text.
    if (by_user)
        emit change();
}

void NativeText::input_selection(int cursor, int start, int end)
{
    if (!on_stage_)
        return;
    // The cursor is the moving end and the anchor the other. For a selection from 2 to 6 with the
    // cursor at 2, the anchor is 6; with the cursor at 6 it is 2.
    const int anchor = cursor == start ? end : start;
    if (cursor == active_ && anchor == anchor_)
        return;
    active_ = cursor;
    anchor_ = anchor;
    emit selection_changed();
}

void NativeText::input_focus(bool focused)
{
    // Repeated reports are dropped, so focus_in() and focus_out() alternate.
    if (!on_stage_ || focused == focused_)
        return;
    focused_ = focused;
    if (focused)
        emit focus_in();
    else
        emit focus_out();
}

void NativeText::input_key(bool down, int qt_key)
{
    if (!on_stage_)
        return;
    const int code = key_code(qt_key);
    if (down)
        emit key_down(code);
    else
        emit key_up(code);
}

void NativeText::input_keyboard(bool shown)
{
    if (!on_stage_ || shown == keyboard_shown_)
        return;
    // A keyboard that opens while this field has no focus is not its concern. Hiding is not tested
    // for focus, so the deactivation still arrives if the focus went first.
    if (shown && !focused_)
        return;
    keyboard_shown_ = shown;
    if (shown) {
        emit soft_keyboard_activating();
        emit soft_keyboard_activate();
    } else {
        emit soft_keyboard_deactivate();
    }
}
