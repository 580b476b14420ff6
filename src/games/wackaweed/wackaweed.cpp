/*
 * Runs a timed game from one repeating timer: tick() moves figures and lights first, then, while a
 * game is on, game_step() pops figures, sends them down again and decides the end. Input comes in
 * between ticks: press() scores at once, but a win is only seen at the next tick. The holes' flags
 * tie these together: pop() sets up, whoever starts a sink sets goingdown, and reset() clears
 * both, and hit, when the sink arrives. A panel's release goes through on_panel(), which builds a
 * new board before start_play() restarts the game time.
 */
#include "games/wackaweed/wackaweed.h"

#include "games/random_source.h"
#include "platform/clock.h"

namespace {
struct Texts {
    const char* title;
    const char* content;
    const char* button;
};
// Welsh, then English.
const Texts INSTRUCTIONS[2] = {
    {"Chwalu Chwyn!",
     "Mae angen chwynnu'r ardd. Defnyddia'r rhaw i gael gwared o'r chwyn, ond bydda'n ofalus, a phaid â tharo Grell!",
     "chwarae"},
    {"Wack the weed!",
     "The garden needs weeding! Use the trowel to get rid of the weeds, but watch out for Grell!", "play"}};
const Texts LOSE[2] = {
    {"O diar!", "Anlwcus, mae'r amser ar ben, beth am drio eto?", "chwarae"},
    {"Oh no!", "Good try, but you didn't get rid of enough weeds in time. See if you can do better next time.",
     "play"}};
const Texts WIN[2] = {
    {"Da iawn ti!", "Da iawn, mae'r ardd yn glir ac yn barod i'w phlannu! Beth am chwarae eto?", "chwarae eto"},
    {"You won!", "Well done, the garden is clear and ready for planting! Click here to play the game again!",
     "play again"}};

void set(GamePanel* panel, const Texts (&both)[2], int l)
{
    const Texts& t = both[l];
    panel->set_texts(QString::fromUtf8(t.title), QString::fromUtf8(t.content), QString(), QString::fromUtf8(t.button));
    panel->set_size_texts({{QString::fromUtf8(both[0].content), QString()}, {QString::fromUtf8(both[1].content), QString()}});
}
} // namespace

const std::array<Wackaweed::Board, 3>& Wackaweed::boards()
{
    // Within a board, x[i] and y[i] belong to the same hole, so both lists must have the same
    // length; build_board() loops over x alone.
    static const std::array<Board, 3> all{{
        {{77, 247, 417, 156, 333}, {208, 208, 208, 263, 263}},
        {{388, 246, 125, 425, 305, 185, 65}, {206, 206, 206, 266, 266, 266, 266}},
        {{405, 287, 207, 95, 348, 149, 443, 250, 57}, {205, 205, 205, 205, 242, 242, 277, 277, 277}},
    }};
    return all;
}

Wackaweed::Wackaweed(const GameServices& services)
    : Game(services, KEY),
      instructions_(new GamePanel(START_GAME, this)),
      try_again_(new GamePanel(RESTART_GAME, this)),
      win_(new GamePanel(RESTART_GAME, this)),
      allSounds_(new AllSounds(audio(), this))
{
    for (int i = 0; i < LIGHTS; ++i)
        lights_.push_back(new ScoreLight(this));
}

Wackaweed::~Wackaweed() = default;

QString Wackaweed::control_name(const QString& control, const QString& language) const
{
    // %1: the hole's number.
    return control == u"hole" ? in_language(language, "Twll %1", "Hole %1") : QString();
}

QUrl Wackaweed::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/games/wackaweed/WackaweedView.qml"));
}

QList<QObject*> Wackaweed::holes() const
{
    return QList<QObject*>(holes_.begin(), holes_.end());
}

QList<QObject*> Wackaweed::lights() const
{
    return QList<QObject*>(lights_.begin(), lights_.end());
}

void Wackaweed::init(const QString& language)
{
    language_ = language;
    set_texts();
    build_board();
    for (GamePanel* panel : {instructions_, try_again_, win_}) {
        panel->hide();
        connect(panel, &GamePanel::released, this, &Wackaweed::on_panel);
    }
    // The timer runs from here on, not just during play, so the last sinks and light changes still
    // finish after a game has ended.
    ticks_ = clock().every(TICK_MS, [this] { tick(); });
    instructions_->show();
    allSounds_->bgSound();
}

void Wackaweed::set_texts()
{
    // Any language code other than cy picks the English row.
    const int l = language_ == u"cy" ? 0 : 1;
    set(instructions_, INSTRUCTIONS, l);
    set(try_again_, LOSE, l);
    set(win_, WIN, l);
}

void Wackaweed::build_board()
{
    // The old holes go; a sink still running on one of them ends with it, off the board.
    for (WeedHole* old : holes_) {
        old->disconnect(this);
        // Deletion waits for the event loop; by then holes_changed has been emitted and holes() no
        // longer lists the old ones.
        old->deleteLater();
    }
    holes_.clear();
    currentHoleSet_ = 1 + random().below(3);
    const Board& board = boards()[std::size_t(currentHoleSet_ - 1)];
    for (std::size_t i = 0; i < board.x.size(); ++i) {
        // Board coordinates are doubled to full size: the first hole of the first board, 77 and
        // 208, lands at 154 and 416. The index i is the one press() takes.
        auto* hole = new WeedHole(int(i), board.x[i] * 2, board.y[i] * 2, this);
        hole->set_stars(false);
        draw_figure(*hole);
        holes_.push_back(hole);
    }
    emit holes_changed();
}

void Wackaweed::draw_figure(WeedHole& hole)
{
    // A draw of 0.45 gives a weed, one of 0.75 gives Grell.
    hole.set_figure(random().next() <= target_chance);
}

void Wackaweed::start_play()
{
    game_in_progress_ = true;
    init_time_ = clock().now_ms();
    time_to_next_mole_ = 1;
    instructions_->hide();
    emit ticked();
}

void Wackaweed::on_panel(const QString& event)
{
    // The first game skips the resets below, as the score starts at 0 and the lights start unlit.
    if (event == START_GAME) {
        build_board();
        start_play();
        return;
    }
    build_board();
    set_score(0);
    const qint64 now = clock().now_ms();
    for (ScoreLight* light : lights_)
        light->set(1, 1.0, now, LIGHT_MS);
    start_play();
    try_again_->hide();
    win_->hide();
}

void Wackaweed::set_score(int score)
{
    total_score_ = score;
    emit score_changed();
}

void Wackaweed::tick()
{
    const qint64 now = clock().now_ms();
    // Movements first: a sink that arrives resets its hole before the rules look at it.
    for (std::size_t i = 0; i < holes_.size(); ++i)
        holes_[i]->step(now);
    for (ScoreLight* light : lights_)
        light->step(now);
    if (game_in_progress_)
        game_step(now);
}

void Wackaweed::game_step(qint64 now)
{
    current_time_ = (now - init_time_) / 1000.0;
    const double t = current_time_;
    // Moves evenly with the time used: -134 at the start, -13.5 after 15 seconds, 107 at 30.
    masker_x_ = -134 + (241.0 / 30) * t;
    if (t >= time_to_next_mole_) {
        pop();
        // Adds to the due time rather than to t, so late ticks don't shift the rhythm. After a
        // long stall the missed pops follow one per tick.
        time_to_next_mole_ += 1;
    }
    for (WeedHole* hole : holes_) {
        // Without the goingdown test the sink would start over at every tick, and a hit figure's
        // quick sink would be replaced by the slow one. up_time counts from the start of the rise,
        // which lasts 1.5 seconds: after 1 second the figure is at about -169, and it sinks from
        // there.
        if (hole->up && !hole->goingdown && t >= hole->uptime + up_time) {
            hole->goingdown = true;
            sink(*hole, SINK_MS);
        }
    }
    // Time is looked at before the score, so ten points first seen after 30 seconds still lose.
    if (t > level_time)
        end_game(try_again_);
    else if (total_score_ >= winscore)
        end_game(win_);
    emit ticked();
}

void Wackaweed::pop()
{
    const int n = int(holes_.size());
    int i = random().below(n);
    // Draws again while the chosen hole is taken, at most n times, so a full board can't hang the
    // loop. If the last draw is taken too, this pop is dropped and the next comes a second later.
    for (int draws = 0; holes_[std::size_t(i)]->up && draws < n; ++draws)
        i = random().below(n);
    WeedHole& hole = *holes_[std::size_t(i)];
    if (hole.up)
        return;
    hole.move_to(WeedHole::UP_Y, clock().now_ms(), RISE_MS, Tween::Ease::BounceOut);
    // Set as the rise begins, so a figure can be hit on its way up.
    hole.up = true;
    hole.uptime = current_time_;
}

void Wackaweed::sink(WeedHole& hole, int ms)
{
    // The callback is stored in the hole itself, so the pointer can't outlive its target. A later
    // sink replaces the callback along with the movement, so reset() runs once, when the last sink
    // arrives.
    WeedHole* target = &hole;
    hole.move_to(WeedHole::REST_Y, clock().now_ms(), ms, Tween::Ease::Linear, [this, target] { reset(*target); });
}

void Wackaweed::press(int index)
{
    // Sounds for any press, even outside a game or on an empty hole; the tests below only decide
    // about scoring.
    allSounds_->hitSound();
    if (index < 0 || index >= int(holes_.size()))
        return;
    WeedHole& hole = *holes_[std::size_t(index)];
    // A figure already sinking by itself still counts, since up stays set until reset(). The hit
    // flag keeps a second tap on the same figure from scoring again.
    if (game_in_progress_ && hole.up && !hole.hit)
        hit(hole);
}

void Wackaweed::hit(WeedHole& hole)
{
    sink(hole, HIT_SINK_MS);
    hole.goingdown = true;
    hole.hit = true;
    hole.set_stars(true);
    const qint64 now = clock().now_ms();
    if (hole.bad) {
        set_score(total_score_ + 1);
        allSounds_->rightSound();
        // Lights are numbered from 1, so the new score names the light to turn on: going from 3 to
        // 4 lights number 4. The bound matters because several hits can land before the tick that
        // ends the game.
        if (total_score_ <= LIGHTS)
            light(total_score_)->set(2, 1.3, now, LIGHT_MS);
        return;
    }
    // The score never goes below 0, and at 0 a tap on Grell costs nothing and plays no wrong
    // sound.
    if (total_score_ - 1 < 0) {
        set_score(0);
    } else {
        set_score(total_score_ - 1);
        allSounds_->wrongSound();
    }
    // The light just above the lowered score goes out: from 4 to 3, that is number 4.
    if (total_score_ + 1 <= LIGHTS)
        light(total_score_ + 1)->set(1, 1.0, now, LIGHT_MS);
}

void Wackaweed::reset(WeedHole& hole)
{
    // The next figure is chosen while the hole is at rest, so it doesn't change in view during a
    // sink. Clearing up below makes the hole free for pop() again.
    draw_figure(hole);
    hole.hit = false;
    hole.goingdown = false;
    hole.up = false;
    hole.set_stars(false);
}

void Wackaweed::end_game(GamePanel* panel)
{
    game_in_progress_ = false;
    // Holes at rest are sunk too: their figures don't move, but they get a new draw when the
    // second is over.
    for (WeedHole* hole : holes_) {
        hole->goingdown = true;
        sink(*hole, SINK_MS);
    }
    panel->show();
}
