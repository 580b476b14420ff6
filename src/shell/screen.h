#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// What the shell asks of every screen, in this order: setup_text (before init and again on
// each language toggle), init once attached, clean_up once before it is detached.
// back_clicked is the video screen's and the game host's own way back.
class Screen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString slug READ slug CONSTANT)
    // The current language's texts by key, set by the shell with every setup_text: for what the
    // view names but does not draw (its controls' names for screen readers).
    Q_PROPERTY(QVariantMap words READ words NOTIFY words_changed)
public:
    explicit Screen(QString slug, QObject* parent = nullptr) : QObject(parent), slug_(std::move(slug)) {}

    const QString& slug() const { return slug_; }
    const QVariantMap& words() const { return words_; }
    void set_words(const QVariantMap& words)
    {
        if (words == words_)
            return;
        words_ = words;
        emit words_changed();
    }

    virtual void setup_text(const QDomDocument& texts, const QString& language)
    {
        Q_UNUSED(texts);
        Q_UNUSED(language);
    }
    virtual void init() {}
    virtual void clean_up() {}
    virtual void back_clicked() {}

    // The QML view that draws this screen; it receives the screen as its "screen" property.
    virtual QUrl view() const = 0;

    // For views and nested controls: ask the shell for another screen, or for the language toggle.
    Q_INVOKABLE void request_screen(const QString& name) { emit new_screen_event(name); }
    Q_INVOKABLE void request_language_toggle() { emit change_lang(); }

signals:
    void new_screen_event(const QString& new_screen);
    // A child opened a song, a game, a story or a promo (kind "song", "game", "story", "promo"),
    // by its catalogue name.
    void item_viewed(const QString& kind, const QString& name);
    void change_lang();
    void words_changed();

private:
    QString slug_;
    QVariantMap words_;
};
