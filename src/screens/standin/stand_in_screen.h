#pragma once

#include "shell/main_shell.h"
#include "shell/screen.h"

#include <QStringList>

// A placeholder for a screen not built yet: shows its name and the ways on from it, so the
// shell can be walked end to end. The home stand-in also offers the language toggle.
class StandInScreen : public Screen {
    Q_OBJECT
    Q_PROPERTY(QStringList ways READ ways CONSTANT)
    Q_PROPERTY(bool has_back READ has_back CONSTANT)
    Q_PROPERTY(bool has_language_toggle READ has_language_toggle CONSTANT)
    Q_PROPERTY(QString language READ language NOTIFY texts_changed)
public:
    StandInScreen(const QString& slug, QStringList ways, QString back_to, QObject* parent = nullptr);

    QStringList ways() const { return ways_; }
    bool has_back() const { return !back_to_.isEmpty(); }
    bool has_language_toggle() const;
    QString language() const { return language_; }

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void back_clicked() override;
    Q_INVOKABLE void back() { back_clicked(); }
    QUrl view() const override;

signals:
    void texts_changed();

private:
    QStringList ways_;
    QString back_to_;
    QString language_;
};

// The stand-ins for all seven screens.
ScreenFactory stand_in_screens();
