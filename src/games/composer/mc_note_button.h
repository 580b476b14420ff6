#pragma once

#include <QObject>
#include <QString>

class ImportSound;

// One note of the composer's grid: a character's button in one column. Frames: 1 off, 2 on,
// 3 sounding. A note that is on sounds once per pass of a bar over its column, in the
// recording of the tempo in force when the bar reaches it.
class MC_NoteButton : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ objectName CONSTANT)
    Q_PROPERTY(QString character READ character CONSTANT)
    Q_PROPERTY(int column READ column CONSTANT)
    Q_PROPERTY(int frame READ frame NOTIFY changed)
public:
    MC_NoteButton(const QString& character, int column, QObject* parent = nullptr);

    void setup_sound(const QString& slow, const QString& normal, const QString& fast, ImportSound* sounds);
    // A press, or the demonstration: off if on, on if off. Switching off does not stop a sound
    // the note has started.
    Q_INVOKABLE void mousedown();
    // A bar over the column: sounds the note for the tempo ("play", "fast" or "slow") if it is
    // on and has not sounded in this pass.
    void music_over(const QString& tempo);
    // The bar has left: ready for its next pass.
    void music_out();

    const QString& character() const { return character_; }
    int column() const { return column_; }
    int frame() const { return frame_; }
    bool button_active() const { return button_active_; }
    bool button_playing() const { return button_playing_; }
    // The sound name of a tempo; "" for another tempo.
    QString sound_for(const QString& tempo) const;

signals:
    void changed();

private:
    void show(int frame);

    QString character_;
    int column_;
    int frame_ = 1;
    bool button_active_ = false;
    bool button_playing_ = false;
    QString slow_, normal_, fast_;
    ImportSound* sounds_ = nullptr;
};
