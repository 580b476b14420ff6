#pragma once

#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// A game's panel: a title, one or two texts and a play button. Showing it makes it fully
// opaque and visible; hiding it makes it transparent, back to scale 1 and invisible. A release
// on its button while it is shown sends released() with the panel's event name.
class GamePanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY texts_changed)
    Q_PROPERTY(QString content READ content NOTIFY texts_changed)
    Q_PROPERTY(QString content2 READ content2 NOTIFY texts_changed)
    Q_PROPERTY(QString button_text READ button_text NOTIFY texts_changed)
    Q_PROPERTY(QStringList size_texts READ size_texts NOTIFY texts_changed)
    Q_PROPERTY(bool visible READ visible NOTIFY shown_changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY shown_changed)
    Q_PROPERTY(double scale READ scale NOTIFY shown_changed)
public:
    explicit GamePanel(QString event, QObject* parent = nullptr) : QObject(parent), event_(std::move(event)) {}

    void set_texts(const QString& title, const QString& content, const QString& content2, const QString& button)
    {
        title_ = title;
        content_ = content;
        content2_ = content2;
        button_text_ = button;
        emit texts_changed();
    }
    // What the panel's text shows in every language (content and content2 as the view joins
    // them), so that it is drawn at one size whichever the language; empty: sized alone.
    void set_size_texts(const QList<std::pair<QString, QString>>& contents)
    {
        size_texts_.clear();
        for (const auto& [content, content2] : contents)
            size_texts_ << joined(content, content2);
        emit texts_changed();
    }
    static QString joined(const QString& content, const QString& content2)
    {
        return content2.isEmpty() ? content : content + QStringLiteral("\n\n") + content2;
    }
    void show()
    {
        visible_ = true;
        opacity_ = 1;
        emit shown_changed();
    }
    void hide()
    {
        visible_ = false;
        opacity_ = 0;
        scale_ = 1;
        emit shown_changed();
    }

    // The view: the finger or pointer let go on the play button.
    Q_INVOKABLE void release()
    {
        if (visible_)
            emit released(event_);
    }

    const QString& event() const { return event_; }
    QString title() const { return title_; }
    QString content() const { return content_; }
    QString content2() const { return content2_; }
    QString button_text() const { return button_text_; }
    const QStringList& size_texts() const { return size_texts_; }
    bool visible() const { return visible_; }
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }

signals:
    void released(const QString& event);
    void texts_changed();
    void shown_changed();

private:
    QString event_;
    QString title_, content_, content2_, button_text_;
    QStringList size_texts_;
    bool visible_ = false;
    double opacity_ = 0;
    double scale_ = 1;
};
