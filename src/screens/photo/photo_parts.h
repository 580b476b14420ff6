#pragma once

#include "controls/basic_button.h"
#include "controls/modal_box.h"
#include "platform/file_area.h"
#include "platform/handle.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

class Clock;

// The library pictures of the stickers and the strip's children, from the bundle's stickers/
// folder: the strip child sticker_<n> is stickers/sticker_<n>.png, the library picture
// StickerMC<n> is stickers/StickerMC<n>.png.
class StickerLibrary {
public:
    static inline const QString FOLDER = QStringLiteral("stickers");

    explicit StickerLibrary(FileArea bundle) : bundle_(std::move(bundle)) {}

    // The strip's children, by name, in the order they are laid out (by number).
    QStringList strip_children() const;
    QImage strip_picture(const QString& child) const;
    // A new instance of a library picture by its class name; a null image when there is none.
    QImage picture(const QString& class_name) const;

private:
    QImage load(const QString& name) const;

    FileArea bundle_;
    mutable QHash<QString, QImage> loaded_;
};

// A sticker on offer in the strip.
class StripSticker : public QObject {
    Q_OBJECT
    Q_PROPERTY(int num READ num CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QImage picture READ picture CONSTANT)
public:
    StripSticker(int num, QImage picture, QObject* parent = nullptr)
        : QObject(parent), num_(num), picture_(std::move(picture))
    {
        setObjectName(QStringLiteral("sticker_%1").arg(num));
    }
    int num() const { return num_; }
    QString name() const { return objectName(); }
    const QImage& picture() const { return picture_; }

private:
    int num_;
    QImage picture_;
};

// The double-tap hint over the strip: shown at full opacity, then after a wait faded out and
// hidden. It never takes touches.
class DoubleTapHint : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY changed)
    Q_PROPERTY(QString mes_lbl READ mes_lbl NOTIFY changed)
    // The hint in both languages: drawn at the one size at which both fit.
    Q_PROPERTY(QStringList size_texts READ size_texts NOTIFY changed)
public:
    explicit DoubleTapHint(Clock& clock, QObject* parent = nullptr) : QObject(parent), clock_(clock) {}

    bool visible() const { return visible_; }
    qreal opacity() const { return opacity_; }
    const QString& mes_lbl() const { return mes_lbl_; }
    const QStringList& size_texts() const { return size_texts_; }
    void set_mes_lbl(const QString& text, const QStringList& size_texts = {});

    void hide();
    // Full opacity now; after wait_ms the opacity falls to 0 over fade_ms, then hidden.
    void show_for(int wait_ms, int fade_ms);
    void stop();

signals:
    void changed();

private:
    void set(bool visible, qreal opacity);

    Clock& clock_;
    bool visible_ = false;
    qreal opacity_ = 1;
    QString mes_lbl_;
    QStringList size_texts_;
    Handle wait_;
    Handle fade_;
};

// The share options: back to the stickers (labelled like the back button), save to the gallery,
// and e-mail. The screen attaches and removes the buttons' handlers.
class PhotoOptions : public ModalBox {
    Q_OBJECT
    Q_PROPERTY(BasicButton* cancel_btn READ cancel_btn CONSTANT)
    Q_PROPERTY(BasicButton* save_btn READ save_btn CONSTANT)
    Q_PROPERTY(BasicButton* email_btn READ email_btn CONSTANT)
public:
    explicit PhotoOptions(QObject* parent = nullptr);
    BasicButton* cancel_btn() const { return cancel_btn_; }
    BasicButton* save_btn() const { return save_btn_; }
    BasicButton* email_btn() const { return email_btn_; }
    void show_options();
    void hide_options();

protected:
    BasicButton* back_button() override { return cancel_btn_; }

private:
    BasicButton* cancel_btn_;
    BasicButton* save_btn_;
    BasicButton* email_btn_;
};

// A part of the layout that is shown or hidden (the strip, its background, the flip and
// switch buttons, the shutter layer, the loading box) together with the button it may carry.
class BoothPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY changed)
public:
    using QObject::QObject;
    bool visible() const { return visible_; }
    qreal opacity() const { return opacity_; }
    void set_visible(bool on);
    void set_opacity(qreal opacity);

signals:
    void changed();

private:
    bool visible_ = false;
    qreal opacity_ = 1;
};
