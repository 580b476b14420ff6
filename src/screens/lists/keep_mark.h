#pragma once

#include "controls/basic_button.h"
#include "core/offline/kept_songs.h"

#include <QString>

// A song's mark on the video list for keeping it on the device: its state as drawn ("keep",
// "waiting", "downloading", "paused", "kept"), how much of the song is on the device, and its
// name for screen readers in the list's language. A tap is the screen's to answer.
class KeepMark : public BasicButton {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY state_changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY state_changed)
    Q_PROPERTY(QString mark_name READ mark_name NOTIFY state_changed)

public:
    // The names by state: texts with %1 for the share in per cent where there is one.
    struct Names {
        QString keep, waiting, downloading, paused, kept;
    };

    KeepMark(QString address, QString twin, QString title, QObject* parent = nullptr);

    const QString& address() const { return address_; }
    const QString& twin() const { return twin_; }
    const QString& title() const { return title_; }
    const QString& state() const { return state_; }
    qreal progress() const { return progress_; }
    const QString& mark_name() const { return mark_name_; }
    KeptSongs::State kept_state() const { return kept_state_; }

    void show(KeptSongs::State state, qreal progress, const Names& names);

    static QString state_name(KeptSongs::State state);

signals:
    void state_changed();

private:
    QString address_;
    QString twin_;
    QString title_;
    KeptSongs::State kept_state_ = KeptSongs::State::None;
    QString state_ = QStringLiteral("keep");
    qreal progress_ = 0;
    QString mark_name_;
};
