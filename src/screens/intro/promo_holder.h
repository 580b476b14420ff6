#pragma once

#include "controls/basic_button.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

// One slide of the promo carousel: the banner picture, the caption promo_txt and the button
// play_btn, with the action its tap runs. Made hidden and unhooked; the carousel shows and
// hooks only the slide on display, so only that one passes its taps on.
class PromoHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl picture_url READ picture_url CONSTANT)
    Q_PROPERTY(QSize picture_size READ picture_size CONSTANT)
    Q_PROPERTY(QString promo_txt READ promo_txt CONSTANT)
    Q_PROPERTY(BasicButton* play_btn READ play_btn CONSTANT)
    Q_PROPERTY(QString actionType READ actionType CONSTANT)
    Q_PROPERTY(QString actionName READ actionName CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visible_changed)
    Q_PROPERTY(bool hooked READ hooked NOTIFY hooked_changed)

public:
    struct Content {
        QUrl picture_url;
        QSize picture_size;
        QString promo_txt;
        QString btn_txt;
        QString action; // "type::name"
    };
    explicit PromoHolder(const Content& content, QObject* parent = nullptr);

    const QUrl& picture_url() const { return picture_url_; }
    QSize picture_size() const { return picture_size_; }
    const QString& promo_txt() const { return promo_txt_; }
    BasicButton* play_btn() { return &play_btn_; }
    const QString& actionType() const { return action_type_; }
    const QString& actionName() const { return action_name_; }
    bool visible() const { return visible_; }
    bool hooked() const { return hooked_; }

    void set_visible(bool visible);
    // Hooked, the button reacts and its taps reach play_tapped; unhooked, neither.
    void hook();
    void unhook();

    // A tap at (x, y) within play_btn, whose width is w.
    Q_INVOKABLE void play_tap(qreal x, qreal y, qreal w);

signals:
    void play_tapped(qreal x, qreal y, qreal w);
    void visible_changed();
    void hooked_changed();

private:
    QUrl picture_url_;
    QSize picture_size_;
    QString promo_txt_;
    BasicButton play_btn_;
    QString action_type_;
    QString action_name_;
    bool visible_ = false;
    bool hooked_ = false;
};
