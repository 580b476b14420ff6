#pragma once

#include "games/composer/mc_tab_button.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <array>

class MusicControl;

// The four tempo tabs: fast_btn, slow_btn, play_btn and stop_btn, numbered 0 to 3 by their
// place. A release on a tab selects it, deselects the others and sets the bars' tempo.
class TabbedButtons : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> tabs READ tabs CONSTANT)
public:
    explicit TabbedButtons(QObject* parent = nullptr);

    void init(MusicControl* music);
    // A tab number from 0 to 3, or a tempo name ("fast", "slow", "play", "stop"); anything
    // else is tab 0. Then as a release on that tab.
    void manual_select(const QVariant& value);
    // The tabs carry no text.
    void setup_text(const QString& language) { Q_UNUSED(language); }
    // Stops listening to the tabs.
    void clean_up();

    static QString tempo_of(int button_num);
    MC_TabButton* tab(int button_num) const { return tabs_.at(std::size_t(button_num)); }
    Q_INVOKABLE MC_TabButton* tab_named(const QString& name) const;
    QList<QObject*> tabs() const { return QList<QObject*>(tabs_.begin(), tabs_.end()); }

private:
    void on_release(MC_TabButton* tab);

    std::array<MC_TabButton*, 4> tabs_;
    MusicControl* music_ = nullptr;
    QList<QMetaObject::Connection> hooks_;
};
