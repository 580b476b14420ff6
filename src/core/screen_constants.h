#pragma once

#include <QString>
#include <QStringList>

// The seven screen names: the only values a screen switch carries.
namespace ScreenConstants {
inline const QString SCREEN_INTRO = QStringLiteral("screen_intro");
inline const QString SCREEN_SELECTION_GAME = QStringLiteral("screen_selection_game");
inline const QString SCREEN_GAME = QStringLiteral("screen_game");
inline const QString SCREEN_SELECTION_VIDEO = QStringLiteral("screen_selection_video");
inline const QString SCREEN_VIDEO = QStringLiteral("screen_video");
inline const QString SCREEN_PHOTO = QStringLiteral("screen_photo");
inline const QString SCREEN_SELECTION_STORY = QStringLiteral("screen_selection_story");

inline QStringList all()
{
    return {SCREEN_INTRO, SCREEN_SELECTION_GAME, SCREEN_GAME, SCREEN_SELECTION_VIDEO,
            SCREEN_VIDEO, SCREEN_PHOTO, SCREEN_SELECTION_STORY};
}
inline bool is_screen(const QString& name)
{
    return all().contains(name);
}
} // namespace ScreenConstants

// Event names of the two requests a screen makes of the shell. They travel as the Qt signals
// new_screen_event(new_screen) and change_lang() of a screen.
namespace NewScreenEvent {
inline const QString NEW_SCREEN = QStringLiteral("new_screen_event");
}
namespace LanguageEvent {
inline const QString CHANGE_LANG = QStringLiteral("change_lang");
}
