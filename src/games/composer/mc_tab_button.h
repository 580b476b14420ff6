#pragma once

#include <QObject>

// One tempo tab. Frames: 1 normal, 2 under the pointer, 3 selected. A selected tab shows no
// pointer frames and no hand cursor; it still takes a release.
class MC_TabButton : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ objectName CONSTANT)
    Q_PROPERTY(int frame READ frame NOTIFY changed)
    Q_PROPERTY(bool hand_cursor READ hand_cursor NOTIFY changed)
public:
    explicit MC_TabButton(const QString& name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }

    int button_num = 0;

    void select_btn()
    {
        pointer_frames_ = false;
        show(3);
    }
    void deselect_btn()
    {
        pointer_frames_ = true;
        show(1);
    }

    // Pointer input from the view.
    Q_INVOKABLE void pointer_over()
    {
        if (pointer_frames_ && frame_ == 1)
            show(2);
    }
    Q_INVOKABLE void pointer_out()
    {
        if (pointer_frames_)
            show(1);
    }
    Q_INVOKABLE void release() { emit released(this); }

    int frame() const { return frame_; }
    bool hand_cursor() const { return pointer_frames_; }

signals:
    void changed();
    void released(MC_TabButton* tab);

private:
    void show(int frame)
    {
        frame_ = frame;
        emit changed();
    }

    int frame_ = 1;
    bool pointer_frames_ = true;
};
