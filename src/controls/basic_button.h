#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Behaviour of the screens' and boxes' buttons: the shown frame follows the pointer, and the
// button can be switched off and on. Owners connect to clicked() for the action; disabling
// only stops the look reacting, so an owner removes its own connection when it should stop.
class BasicButton : public QObject {
    Q_OBJECT
    Q_PROPERTY(int frame READ frame NOTIFY frame_changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabled_changed)
    Q_PROPERTY(bool hand_cursor READ hand_cursor NOTIFY enabled_changed)
    // The pointer's shape over it, a Qt::CursorShape. Given here because a view that looks a Qt
    // enum up in a binding first has the whole Qt namespace's enums tabled (about 2 ms).
    Q_PROPERTY(int cursor_shape READ cursor_shape NOTIFY enabled_changed)
    Q_PROPERTY(QString btn_txt READ btn_txt WRITE set_btn_txt NOTIFY btn_txt_changed)
    // Every text the button may show, in both languages: its label is drawn at the one size
    // at which all of them fit (none given: its own text's).
    Q_PROPERTY(QStringList size_texts READ size_texts NOTIFY btn_txt_changed)
    Q_PROPERTY(QVariantMap button_vars READ button_vars WRITE set_button_vars NOTIFY button_vars_changed)

public:
    static constexpr int FRAME_NORMAL = 1;
    static constexpr int FRAME_HIGHLIGHTED = 2;
    static constexpr int FRAME_SELECTED = 3;

    explicit BasicButton(QObject* parent = nullptr);

    int frame() const { return frame_; }
    bool enabled() const { return enabled_; }
    bool hand_cursor() const { return enabled_; }
    int cursor_shape() const { return hand_cursor() ? Qt::PointingHandCursor : Qt::ArrowCursor; }
    const QString& btn_txt() const { return btn_txt_; }
    void set_btn_txt(const QString& text);
    const QStringList& size_texts() const { return size_texts_; }
    void set_size_texts(const QStringList& texts);
    const QVariantMap& button_vars() const { return button_vars_; }
    void set_button_vars(const QVariantMap& vars);

    Q_INVOKABLE void enable();
    Q_INVOKABLE void disable();
    Q_INVOKABLE virtual void cleanUp();

    // Pointer input from the view. pointer_up() answers whether the release travels on.
    Q_INVOKABLE void pointer_over();
    Q_INVOKABLE void pointer_out();
    Q_INVOKABLE virtual bool pointer_up();
    // A completed click: always reported, enabled or not.
    Q_INVOKABLE void click();

    void show_frame(int frame);

signals:
    void clicked();
    void frame_changed();
    void enabled_changed();
    void btn_txt_changed();
    void button_vars_changed();

private:
    int frame_ = FRAME_NORMAL;
    bool enabled_ = true;
    QString btn_txt_;
    QStringList size_texts_;
    QVariantMap button_vars_;
};
