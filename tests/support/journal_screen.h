#pragma once

#include "core/screen_constants.h"
#include "shell/main_shell.h"

#include <QStringList>

// Writes every call the shell makes into a shared journal: "screen_intro.init" and so on;
// setup_text records the language and the "hello" key of the texts.
class JournalScreen : public Screen {
public:
    JournalScreen(const QString& slug, QStringList& journal) : Screen(slug), journal_(journal) {}
    void setup_text(const QDomDocument& texts, const QString& language) override
    {
        journal_ << slug() + ".setup_text:" + language + ":" +
                        texts.documentElement().firstChildElement("hello").text();
    }
    void init() override { journal_ << slug() + ".init"; }
    void clean_up() override { journal_ << slug() + ".clean_up"; }
    void back_clicked() override { journal_ << slug() + ".back_clicked"; }
    QUrl view() const override { return QUrl("qrc:/none.qml"); }

    static ScreenFactory factory(QStringList& journal)
    {
        return [&journal](const QString& name) -> std::unique_ptr<Screen> {
            if (!ScreenConstants::is_screen(name))
                return nullptr;
            return std::make_unique<JournalScreen>(name, journal);
        };
    }

private:
    QStringList& journal_;
};
