#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class Audio;
class Clock;
class RandomSource;

// What every game is given when it is made: time, chance, sound, and where its pictures are.
struct GameServices {
    Clock& clock;
    RandomSource& random;
    Audio& audio;
    // Folder of the games' pictures in the bundle (img/games/); each game has <key>/ in it.
    QUrl pictures;
};

// A mini-game: its rules, texts and sounds, drawn by its own view (view(), given the game as
// its "game" property) in the 960 × 640 design. The host knows a game only through this class
// and the two optional operations below; everything else belongs to the game.
class Game : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QUrl art READ art CONSTANT)
public:
    static constexpr int GAME_WIDTH = 960;
    static constexpr int GAME_HEIGHT = 640;

    Game(const GameServices& services, QString key, QObject* parent = nullptr);

    const QString& key() const { return key_; }
    // The game's own picture folder, ending in "/".
    QUrl art() const;
    virtual QUrl view() const = 0;
    // Starts play as the start panel's button would (the screenshot tour's pictures of play).
    virtual void play_for_show() {}
    // What a screen reader calls the view's control `control` in `language` ("en" or "cy"),
    // from the game's own table (the view fills in any %1, %2); "" for one it does not name.
    Q_INVOKABLE virtual QString control_name(const QString& control, const QString& language) const;
    // The game wants the app's touch input as separate touch points (Stage::touch_points); the
    // host switches to it when it builds the game and back to the default at its teardown.
    bool wants_touch_points() const { return touch_points_; }

protected:
    // The Welsh or the English text, by language.
    static QString in_language(const QString& language, const char* cy, const char* en)
    {
        return QString::fromUtf8(language == u"en" ? en : cy);
    }
    Clock& clock() const { return services_.clock; }
    RandomSource& random() const { return services_.random; }
    Audio& audio() const { return services_.audio; }
    // Called when the game is made: every finger reported on its own.
    void ask_for_touch_points() { touch_points_ = true; }

private:
    GameServices services_;
    QString key_;
    bool touch_points_ = false;
};

// Offered by a game that the host starts with the app's language code ("en" or "cy").
class GameInit {
public:
    virtual ~GameInit() = default;
    virtual void init(const QString& language) = 0;
};

// Offered by a game that the host stops when it is torn down.
class GameEndApp {
public:
    virtual ~GameEndApp() = default;
    virtual void endApp() = 0;
};
