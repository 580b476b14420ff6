#pragma once

#include "controls/loading_spin.h"
#include "platform/handle.h"
#include "screens/intro/promo_holder.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <memory>

class CheckXMLUpdate;
class Clock;
class FileControl;
class GlobalObject;
class Http;
struct Files;

// The home screen's promo carousel: one slide per promo of the current language whose picture
// could be stored and loaded, a row of dots under them with a marker on the slide shown,
// a step every 7 seconds (held while a finger is on the strip and for a moment after it lifts),
// edge taps stepping back and forth, other taps running the action.
class PromoMC : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> slides READ slides NOTIFY slides_changed)
    Q_PROPERTY(QVariantList dots READ dots NOTIFY slides_changed)
    Q_PROPERTY(qreal dot_y READ dot_y CONSTANT)
    Q_PROPERTY(qreal marker_x READ marker_x NOTIFY marker_changed)
    Q_PROPERTY(qreal marker_y READ marker_y CONSTANT)
    Q_PROPERTY(bool marker_visible READ marker_visible NOTIFY marker_changed)
    Q_PROPERTY(bool loader_visible READ loader_visible NOTIFY loader_changed)
    Q_PROPERTY(LoadingSpin* loading_arrow READ loading_arrow CONSTANT)
    Q_PROPERTY(int promo_count READ promo_count NOTIFY marker_changed)
    Q_PROPERTY(int promo_amount READ promo_amount NOTIFY slides_changed)

public:
    static constexpr qreal DOT_CENTRE_X = 320;
    static constexpr qreal DOT_SPACING = 30;
    static constexpr qreal DOT_Y = 305;
    static constexpr int ADVANCE_MS = 7000;
    static constexpr qreal EDGE = 100;        // width of the step zones at both sides
    static constexpr qreal EDGE_MAX_Y = 320;  // taps at or below this always act
    static constexpr int HOLD_AFTER_TOUCH_MS = 3000; // no step this soon after a finger lifts

    struct Services {
        GlobalObject& global;
        const Files& files;
        Http& http;
        Clock& clock;
        QUrl kelpo_link;
    };
    explicit PromoMC(Services services, QObject* parent = nullptr);
    ~PromoMC() override;

    // Rebuilds from scratch in the app-wide language: loads each promo's picture in turn,
    // downloading only the ones not stored yet, then shows.
    void setup_text(const QDomDocument& texts, const QString& language);
    void init() {}
    // Stops the advance and any download and takes every slide, dot and the marker off.
    void clean_up();

    // A tap on the shown slide's play_btn at (x, y) within it; w is the button's width.
    Q_INVOKABLE void play_tap(qreal x, qreal y, qreal w);
    void next_slide();
    void previous_slide();
    // A finger down on the strip, and lifted (or its touch taken away): the strip does not step
    // while it is down, nor within HOLD_AFTER_TOUCH_MS of the lift.
    Q_INVOKABLE void finger_down();
    Q_INVOKABLE void finger_up();

    QList<QObject*> slides() const;
    const QList<PromoHolder*>& slide_list() const { return slides_; }
    PromoHolder* shown_slide() const;
    QVariantList dots() const;
    const QList<qreal>& dot_xs() const { return dots_; }
    qreal dot_y() const { return DOT_Y; }
    qreal marker_x() const { return marker_x_; }
    qreal marker_y() const { return DOT_Y; }
    bool marker_visible() const { return marker_visible_; }
    bool loader_visible() const { return loader_visible_; }
    LoadingSpin* loading_arrow() { return &spin_; }
    int promo_count() const { return promo_count_; }
    int promo_amount() const { return promo_amount_; }
    // Loaded and showing (also with no slide at all).
    bool showing() const { return showing_; }

    // The dots' x for n slides: centred on DOT_CENTRE_X, DOT_SPACING apart.
    static QList<qreal> dot_positions(int n);

signals:
    // Bubbles through the home screen to the shell.
    void new_screen_event(const QString& new_screen);
    // A slide's button was pressed: the promo by its catalogue name.
    void item_viewed(const QString& kind, const QString& name);
    void slides_changed();
    void marker_changed();
    void loader_changed();
    // Loading has ended and the carousel shows what it made.
    void shown();

private:
    enum class Step { Idle, Saving, Loading };

    void load_promo();
    void load_picture();
    void on_complete();
    void on_close();
    void add_slide();
    void next_promo();
    void start_showing();
    void show_slide();
    // The next step at `due` on the clock, or once the finger lifts.
    void schedule_advance(qint64 due);
    void act(const PromoHolder& slide);
    void set_loader(bool visible);
    QString current_picture() const;

    Services services_;
    LoadingSpin spin_;
    std::unique_ptr<FileControl> file_control_;
    std::unique_ptr<CheckXMLUpdate> xml_reader_;
    QDomDocument promo_xml_;
    QList<QDomElement> promos_;
    int promo_amount_ = 0;
    int promo_count_ = 0;
    Step step_ = Step::Idle;
    QList<PromoHolder*> slides_;
    QList<qreal> dots_;
    qreal marker_x_ = DOT_CENTRE_X;
    bool marker_visible_ = false;
    bool loader_visible_ = false;
    bool showing_ = false;
    Handle advance_;
    qint64 advance_due_ = 0;
    bool finger_on_ = false;
};
