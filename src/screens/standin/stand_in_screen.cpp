/*
 * Builds simple navigation screens from data: a name, the list of ways on that the view reads, and
 * an optional target for back. The table in stand_in_screens picks these by screen name, and the
 * base class's request_screen carries out the move back.
 */
#include "screens/standin/stand_in_screen.h"

#include "core/screen_constants.h"

using namespace ScreenConstants;

StandInScreen::StandInScreen(const QString& slug, QStringList ways, QString back_to, QObject* parent)
    : Screen(slug, parent), ways_(std::move(ways)), back_to_(std::move(back_to))
{
}

bool StandInScreen::has_language_toggle() const
{
    return slug() == SCREEN_INTRO;
}

void StandInScreen::setup_text(const QDomDocument&, const QString& language)
{
    // Stored before the signal, so a view that reads language again on texts_changed gets the new
    // value.
    language_ = language;
    emit texts_changed();
}

void StandInScreen::back_clicked()
{
    // An empty target means there is no back, and the call does nothing.
    if (!back_to_.isEmpty())
        request_screen(back_to_);
}

QUrl StandInScreen::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/standin/StandInView.qml"));
}

ScreenFactory stand_in_screens()
{
    return [](const QString& name) -> std::unique_ptr<Screen> {
        if (name == SCREEN_INTRO)
            return std::make_unique<StandInScreen>(
                name, QStringList{SCREEN_SELECTION_VIDEO, SCREEN_SELECTION_GAME, SCREEN_SELECTION_STORY, SCREEN_PHOTO},
                QString());
        if (name == SCREEN_SELECTION_VIDEO)
            return std::make_unique<StandInScreen>(name, QStringList{SCREEN_VIDEO, SCREEN_INTRO}, QString());
        if (name == SCREEN_SELECTION_GAME)
            return std::make_unique<StandInScreen>(name, QStringList{SCREEN_GAME, SCREEN_INTRO}, QString());
        if (name == SCREEN_SELECTION_STORY || name == SCREEN_PHOTO)
            return std::make_unique<StandInScreen>(name, QStringList{SCREEN_INTRO}, QString());
        // The video and game screens have no ways on, only a back target: back from SCREEN_VIDEO
        // asks for SCREEN_SELECTION_VIDEO.
        if (name == SCREEN_VIDEO)
            return std::make_unique<StandInScreen>(name, QStringList{}, SCREEN_SELECTION_VIDEO);
        if (name == SCREEN_GAME)
            return std::make_unique<StandInScreen>(name, QStringList{}, SCREEN_SELECTION_GAME);
        // An unknown name gives null, not a blank screen.
        return nullptr;
    };
}
