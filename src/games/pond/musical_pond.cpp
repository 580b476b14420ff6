/*
 * Runs four looping animals as layers of one tune, with a single timer moving their animations.
 * init() starts every loop and the timer; after that a release changes only what is heard. The
 * timer runs until cleanup().
 */
#include "games/pond/musical_pond.h"

#include "platform/clock.h"

MusicalPond::MusicalPond(const GameServices& services)
    : Game(services, KEY),
      buttons_{new BasicSoundBtn(QStringLiteral("btn_frog1"), audio(), this),
               new BasicSoundBtn(QStringLiteral("btn_frog2"), audio(), this),
               new BasicSoundBtn(QStringLiteral("btn_frog3"), audio(), this),
               new BasicSoundBtn(QStringLiteral("btn_duck"), audio(), this)}
{
}

// mid(8) drops "btn_frog", so "btn_frog2" leaves "2" and gives "Frog 2".
QString MusicalPond::control_name(const QString& control, const QString& language) const
{
    if (control == u"btn_duck")
        return in_language(language, "Hwyaden", "Duck");
    // btn_frog1 to btn_frog3
    if (control.startsWith(u"btn_frog"))
        return in_language(language, "Broga %1", "Frog %1").arg(control.mid(8));
    return {};
}

QUrl MusicalPond::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/games/pond/MusicalPondView.qml"));
}

void MusicalPond::init(const QString& language)
{
    Q_UNUSED(language);
    // The four calls stay together because each starts its loop at once; a delayed one would leave
    // its layer out of step for good.
    btn_frog1()->setSound(QStringLiteral("frog1"));
    btn_frog2()->setSound(QStringLiteral("frog2"));
    btn_frog3()->setSound(QStringLiteral("frog3"));
    btn_duck()->setSound(QStringLiteral("duck"), true);
    frames_ = clock().every(FRAME_MS, [this] { step(); });
}

void MusicalPond::step()
{
    for (BasicSoundBtn* b : buttons_)
        b->character()->step();
}

void MusicalPond::play_for_show()
{
    // A release toggles, so these wake the frogs only if they are still silent, as init() leaves
    // them.
    btn_frog1()->release();
    btn_frog3()->release();
}

void MusicalPond::cleanup()
{
    for (BasicSoundBtn* b : buttons_)
        b->clean_up();
    frames_.cancel();
    audio().stop_all();
}
