/*
 * Holds what a song's mark shows and tells the view when it changes. Each call to show turns the
 * state, the progress and the list's texts into a drawn state and a spoken name, then emits one
 * signal for them together.
 */
#include "screens/lists/keep_mark.h"

#include <cmath>

KeepMark::KeepMark(QString address, QString twin, QString title, QObject* parent)
    : BasicButton(parent), address_(std::move(address)), twin_(std::move(twin)), title_(std::move(title))
{
}

QString KeepMark::state_name(KeptSongs::State state)
{
    switch (state) {
    case KeptSongs::State::None:
        return QStringLiteral("keep");
    case KeptSongs::State::Waiting:
        return QStringLiteral("waiting");
    case KeptSongs::State::Downloading:
        return QStringLiteral("downloading");
    case KeptSongs::State::Paused:
        return QStringLiteral("paused");
    case KeptSongs::State::Kept:
        return QStringLiteral("kept");
    }
    // Reached only by a value outside the enum, which is drawn like a song not kept.
    return QStringLiteral("keep");
}

void KeepMark::show(KeptSongs::State state, qreal progress, const Names& names)
{
    // Rounded down, so 0.999 reads 99 and 100 appears only when the progress reaches 1.
    const QString percent = QString::number(int(std::floor(progress * 100)));
    QString name;
    switch (state) {
    case KeptSongs::State::None:
        name = names.keep;
        break;
    case KeptSongs::State::Waiting:
        name = names.waiting;
        break;
    case KeptSongs::State::Downloading:
        name = names.downloading;
        break;
    case KeptSongs::State::Paused:
        name = names.paused;
        break;
    case KeptSongs::State::Kept:
        name = names.kept;
        break;
    }
    name.replace(QLatin1String("%1"), percent);
    const QString shown = state_name(state);
    // Progress is compared as well as the name: going from 0.451 to 0.457 leaves the text at 45
    // but still has to reach the view.
    if (state == kept_state_ && shown == state_ && progress == progress_ && name == mark_name_)
        return;
    kept_state_ = state;
    state_ = shown;
    progress_ = progress;
    mark_name_ = name;
    emit state_changed();
}
