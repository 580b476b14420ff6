#pragma once

// The smallest whole game, to copy when adding one (see src/games/README.md): rules on a fixed
// logic tick with the clock and chance it is given, texts in both languages, a sound, and a
// thin view. A star shows at a random place; tap it five times.
#include "games/game.h"
#include "platform/handle.h"

class TemplateGame : public Game, public GameInit, public GameEndApp {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(bool panel_visible READ panel_visible NOTIFY changed)
    Q_PROPERTY(int score READ score NOTIFY changed)
    Q_PROPERTY(int star_x READ star_x NOTIFY changed)
    Q_PROPERTY(int star_y READ star_y NOTIFY changed)
    Q_PROPERTY(int spin READ spin NOTIFY spun)
public:
    static inline const QString KEY = QStringLiteral("template");
    static constexpr int TICK_MS = 40;
    static constexpr int TARGET = 5;

    explicit TemplateGame(const GameServices& services) : Game(services, KEY) {}

    void init(const QString& language) override;
    void endApp() override;
    QUrl view() const override { return QUrl(QStringLiteral("qrc:/pib/games/template/TemplateView.qml")); }
    // The names a screen reader says for the view's controls.
    QString control_name(const QString& control, const QString& language) const override
    {
        return control == u"star" ? in_language(language, "Seren", "Star") : QString();
    }
    void play_for_show() override { play(); }

    Q_INVOKABLE void play();
    Q_INVOKABLE void tap_star();

    QString title() const { return title_; }
    QString button() const { return button_; }
    bool panel_visible() const { return panel_visible_; }
    int score() const { return score_; }
    int star_x() const { return star_x_; }
    int star_y() const { return star_y_; }
    int spin() const { return spin_; }

signals:
    void changed();
    void spun();

private:
    void tick();
    void place_star();

    bool welsh_ = true;
    QString title_, button_;
    bool panel_visible_ = true;
    bool playing_ = false;
    int score_ = 0;
    int star_x_ = 480, star_y_ = 320;
    int spin_ = 0;
    Handle ticks_;
};
