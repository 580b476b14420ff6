#pragma once

#include "games/game.h"
#include "games/pond/basic_sound_btn.h"
#include "platform/handle.h"

#include <QList>
#include <array>

// The musical pond: three frogs and a duck, each with an endless loop; the four loops are
// layers of one tune, started together in one step at init and never restarted. Tapping an
// animal makes its layer audible or silent. Only the duck sings at first.
class MusicalPond : public Game, public GameInit {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> buttons READ buttons CONSTANT)
public:
    static inline const QString KEY = QStringLiteral("musicalPond");
    // The characters' frame rate: 30 a second.
    static constexpr int FRAME_MS = 33;

    explicit MusicalPond(const GameServices& services);

    // The language is not used: the pond has no texts.
    void init(const QString& language) override;
    QUrl view() const override;
    QString control_name(const QString& control, const QString& language) const override;
    // The tour's picture of play: two frogs woken to sing with the duck.
    void play_for_show() override;

    // Cleans up the four buttons, then stops every sound in the app.
    void cleanup();

    BasicSoundBtn* btn_frog1() const { return buttons_[0]; }
    BasicSoundBtn* btn_frog2() const { return buttons_[1]; }
    BasicSoundBtn* btn_frog3() const { return buttons_[2]; }
    BasicSoundBtn* btn_duck() const { return buttons_[3]; }
    QList<QObject*> buttons() const { return QList<QObject*>(buttons_.begin(), buttons_.end()); }

private:
    void step();

    std::array<BasicSoundBtn*, 4> buttons_;
    Handle frames_;
};
