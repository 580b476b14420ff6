/*
 * Keeps the tab frames and the bars' tempo in step. A release by the user and a call to
 * manual_select both end in on_release, so they have the same effect. init must run before either,
 * since it numbers the tabs and stores the driver that receives the tempo.
 */
#include "games/composer/tabbed_buttons.h"

#include "games/composer/music_control.h"

#include <QStringList>
#include <algorithm>

namespace {
// The index is the tab number, so this order must match that of tabs_: 2 is "play" here and
// play_btn there.
const QStringList TEMPI{QStringLiteral("fast"), QStringLiteral("slow"), QStringLiteral("play"), QStringLiteral("stop")};
}

TabbedButtons::TabbedButtons(QObject* parent)
    : QObject(parent),
      tabs_{new MC_TabButton(QStringLiteral("fast_btn"), this), new MC_TabButton(QStringLiteral("slow_btn"), this),
            new MC_TabButton(QStringLiteral("play_btn"), this), new MC_TabButton(QStringLiteral("stop_btn"), this)}
{
}

QString TabbedButtons::tempo_of(int button_num)
{
    // A number out of range gives an empty string.
    return TEMPI.value(button_num);
}

MC_TabButton* TabbedButtons::tab_named(const QString& name) const
{
    for (MC_TabButton* t : tabs_)
        if (t->objectName() == name)
            return t;
    return nullptr;
}

void TabbedButtons::init(MusicControl* music)
{
    music_ = music;
    // Drops earlier connections, so a repeated init does not make one release count twice.
    clean_up();
    for (int i = 0; i < int(tabs_.size()); ++i) {
        tabs_[i]->button_num = i;
        hooks_ << connect(tabs_[i], &MC_TabButton::released, this, &TabbedButtons::on_release);
    }
}

void TabbedButtons::on_release(MC_TabButton* released)
{
    for (MC_TabButton* t : tabs_)
        if (t != released)
            t->deselect_btn();
    released->select_btn();
    if (music_)
        music_->update_speed(tempo_of(released->button_num));
}

void TabbedButtons::manual_select(const QVariant& value)
{
    int number = 0;
    if (value.typeId() == QMetaType::QString) {
        // indexOf gives -1 for an unknown name, which max raises to 0. Strings are matched by name
        // alone, so the text "2" selects tab 0 but the number 2 selects tab 2.
        number = int(std::max<qsizetype>(0, TEMPI.indexOf(value.toString())));
    } else {
        bool ok = false;
        const int asked = value.toInt(&ok);
        if (ok && asked >= 0 && asked <= 3)
            number = asked;
    }
    on_release(tabs_[std::size_t(number)]);
}

void TabbedButtons::clean_up()
{
    for (const auto& c : std::as_const(hooks_))
        disconnect(c);
    hooks_.clear();
}
