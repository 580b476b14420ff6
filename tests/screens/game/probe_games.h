#pragma once

#include "games/game_registry.h"
#include "games/random_source.h"
#include "platform/audio/audio.h"

#include <QStringList>
#include <stdexcept>

// Games that write what the host asks of them into a journal: "made wackaweed",
// "init wackaweed en", "endApp wackaweed". Each starts an endless loop when it starts.
struct ProbeJournal {
    QStringList lines;
};

class ProbeGame : public Game {
public:
    ProbeGame(const GameServices& s, const QString& key, ProbeJournal& journal) : Game(s, key), journal_(journal)
    {
        journal_.lines << "made " + key;
    }
    QUrl view() const override { return QUrl("qrc:/pib/games/template/TemplateView.qml"); }

protected:
    void start(const QString& language)
    {
        journal_.lines << "init " + key() + " " + language;
        audio().start("song", Audio::ENDLESS);
    }
    ProbeJournal& journal_;
};

// Offers init only (as the weed game does).
class ProbeInitGame : public ProbeGame, public GameInit {
public:
    using ProbeGame::ProbeGame;
    void init(const QString& language) override { start(language); }
};

// Offers init and endApp; endApp may fail.
class ProbeEndingGame : public ProbeInitGame, public GameEndApp {
public:
    ProbeEndingGame(const GameServices& s, const QString& key, ProbeJournal& journal, bool fails)
        : ProbeInitGame(s, key, journal), fails_(fails)
    {
    }
    void endApp() override
    {
        journal_.lines << "endApp " + key();
        if (fails_)
            throw std::runtime_error("the game broke");
    }

private:
    bool fails_;
};

// Offers neither: sets itself up when made, separate touch points included (as the drum kit does).
class ProbeSelfStartingGame : public ProbeGame {
public:
    ProbeSelfStartingGame(const GameServices& s, const QString& key, ProbeJournal& journal) : ProbeGame(s, key, journal)
    {
        ask_for_touch_points();
        audio().start("song", Audio::ENDLESS);
    }
};

// The five keys, as the real games answer the contract, plus "brokenEnd" whose endApp throws.
inline GameRegistry probe_registry(GameServices services, ProbeJournal& journal)
{
    GameRegistry games(services);
    auto init_only = [&journal](const QString& key) {
        return [&journal, key](const GameServices& s) { return std::make_unique<ProbeInitGame>(s, key, journal); };
    };
    auto ending = [&journal](const QString& key, bool fails) {
        return [&journal, key, fails](const GameServices& s) {
            return std::make_unique<ProbeEndingGame>(s, key, journal, fails);
        };
    };
    games.add("musicalPond", init_only("musicalPond"))
        .add("wackaweed", init_only("wackaweed"))
        .add("presentersComposer", ending("presentersComposer", false))
        .add("ballGame", ending("ballGame", false))
        .add("brokenEnd", ending("brokenEnd", true))
        .add("drumkit", [&journal](const GameServices& s) {
            return std::make_unique<ProbeSelfStartingGame>(s, "drumkit", journal);
        });
    return games;
}
