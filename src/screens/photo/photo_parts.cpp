/*
 * Loads the sticker pictures from the bundle and keeps the small states that the photo screen
 * shows, hides and fades. A picture is decoded on its first request and afterwards served from a
 * cache, misses included. The hint runs on two clock handles, one for the next single step and one
 * for the repeating fade, and a new run cancels both before it starts. The setters compare before
 * they emit, so setting the same value again sends no signal.
 */
#include "screens/photo/photo_parts.h"

#include "platform/clock.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// No leading zero and at most four digits, so a number has one spelling and toInt cannot overflow:
// sticker_12.png matches, sticker_012.png does not.
const QRegularExpression STRIP_CHILD(QStringLiteral("^sticker_([1-9][0-9]{0,3})\\.png$"));
// A name of this form holds no slash or dot, so it cannot lead out of the folder when load()
// builds a path from it.
const QRegularExpression CLASS_NAME(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,63}$"));
} // namespace

QStringList StickerLibrary::strip_children() const
{
    const QString dir = bundle_.path(FOLDER);
    if (dir.isEmpty())
        return {};
    QList<int> numbers;
    for (const QString& file : QDir(dir).entryList({QStringLiteral("sticker_*.png")}, QDir::Files)) {
        const auto m = STRIP_CHILD.match(file);
        if (m.hasMatch())
            numbers << m.captured(1).toInt();
    }
    // Sorted as numbers, because in text order sticker_10 would come before sticker_2.
    std::sort(numbers.begin(), numbers.end());
    QStringList names;
    for (int n : numbers)
        names << QStringLiteral("sticker_%1").arg(n);
    return names;
}

QImage StickerLibrary::load(const QString& name) const
{
    if (const auto it = loaded_.constFind(name); it != loaded_.constEnd())
        return *it;
    QImage image;
    if (CLASS_NAME.match(name).hasMatch()) {
        const QString path = bundle_.path(FOLDER + QLatin1Char('/') + name + QStringLiteral(".png"));
        QImageReader reader(path);
        if (!path.isEmpty() && reader.read(&image))
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // A null image is stored as well, so a missing or unreadable picture is looked for only once.
    loaded_.insert(name, image);
    return image;
}

QImage StickerLibrary::strip_picture(const QString& child) const
{
    return load(child);
}

QImage StickerLibrary::picture(const QString& class_name) const
{
    return load(class_name);
}

void DoubleTapHint::set_mes_lbl(const QString& text, const QStringList& size_texts)
{
    if (text == mes_lbl_ && size_texts == size_texts_)
        return;
    mes_lbl_ = text;
    size_texts_ = size_texts;
    emit changed();
}

void DoubleTapHint::set(bool visible, qreal opacity)
{
    if (visible == visible_ && opacity == opacity_)
        return;
    visible_ = visible;
    opacity_ = opacity;
    emit changed();
}

void DoubleTapHint::hide()
{
    stop();
    set(false, opacity_);
}

void DoubleTapHint::stop()
{
    wait_.cancel();
    fade_.cancel();
}

void DoubleTapHint::show_for(int wait_ms, int fade_ms)
{
    stop();
    set(true, 1);
    wait_ = clock_.call_later(wait_ms, [this, fade_ms] {
        const qint64 start = clock_.now_ms();
        // With a fade_ms of 400, the tick at 100 ms sets 1 - 100 / 400 = 0.75; max keeps a late
        // tick from going below 0.
        fade_ = clock_.every(Clock::FRAME_MS, [this, start, fade_ms] {
            set(true, std::max(0.0, 1 - qreal(clock_.now_ms() - start) / fade_ms));
        });
        wait_ = clock_.call_later(fade_ms, [this] {
            fade_.cancel();
            set(false, 0);
        });
    });
}

PhotoOptions::PhotoOptions(QObject* parent)
    : ModalBox(parent), cancel_btn_(new BasicButton(this)), save_btn_(new BasicButton(this)), email_btn_(new BasicButton(this))
{
    for (BasicButton* button : {cancel_btn_, save_btn_, email_btn_})
        button->disable();
}

void PhotoOptions::show_options()
{
    for (BasicButton* button : {cancel_btn_, save_btn_, email_btn_})
        button->enable();
    set_shown(true);
}

void PhotoOptions::hide_options()
{
    set_shown(false);
    for (BasicButton* button : {cancel_btn_, save_btn_, email_btn_})
        button->disable();
}

void BoothPart::set_visible(bool on)
{
    if (on == visible_)
        return;
    visible_ = on;
    emit changed();
}

void BoothPart::set_opacity(qreal opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    emit changed();
}
