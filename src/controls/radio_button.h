#pragma once

#include "controls/basic_button.h"

#include <QList>
#include <QPointer>

// A button of a group in which one shows as selected. Releasing the pointer keeps the frame,
// so a selected button stays on frame 3 and a pressed one stays highlighted.
class RadioButton : public BasicButton {
    Q_OBJECT
public:
    static inline const QString RADIO_LIST = QStringLiteral("radio_list");

    explicit RadioButton(QObject* parent = nullptr);

    // The other buttons of the group (not this one); stored as radio_list in button_vars.
    void connectButtons(const QList<BasicButton*>& list);
    QList<BasicButton*> radio_list() const;

    // Frame 3 here, frame 1 on every button of the list.
    Q_INVOKABLE void selected();
    // Disables the button and drops its list.
    void cleanUp() override;
    bool pointer_up() override;

private:
    QList<QPointer<BasicButton>> radio_list_;
};
