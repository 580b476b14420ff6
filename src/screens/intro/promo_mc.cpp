/*
 * Builds and runs the carousel from a promo list in XML. setup_text reads the rows, then pictures
 * are fetched one at a time: step_ says which reply is awaited, and on_complete or on_close moves
 * on until start_showing takes over. From there next_slide, previous_slide and the timer in
 * advance_ go through show_slide. promo_count_ serves both phases, first as an index into promos_
 * and then into slides_. clean_up brings the object back to idle before each rebuild and on
 * destruction.
 */
#include "screens/intro/promo_mc.h"

#include "core/catalogue/catalogue.h"
#include "core/catalogue/check_xml_update.h"
#include "core/global_object.h"
#include "core/images/check_img_update.h"
#include "core/screen_constants.h"
#include "platform/clock.h"
#include "platform/file_area.h"

#include <algorithm>

using namespace ScreenConstants;

PromoMC::PromoMC(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), spin_(services_.clock)
{
}

PromoMC::~PromoMC()
{
    clean_up();
}

// Both arguments are ignored: the language comes from the global object, and any value other than
// LANG_EN picks the promo_cy list. With no rows, start_showing runs at once, so shown is emitted
// before this returns.
void PromoMC::setup_text(const QDomDocument&, const QString&)
{
    clean_up();

    file_control_ = std::make_unique<FileControl>(FileControl::Services{services_.files, services_.http});
    connect(file_control_.get(), &FileControl::complete, this, &PromoMC::on_complete);
    connect(file_control_.get(), &FileControl::close, this, &PromoMC::on_close);
    xml_reader_ = std::make_unique<CheckXMLUpdate>(CheckXMLUpdate::Services{
        services_.files, *services_.global.connection(), services_.http, services_.kelpo_link});

    const QString name = services_.global.language() == GlobalObject::LANG_EN ? QStringLiteral("promo_en")
                                                                              : QStringLiteral("promo_cy");
    promo_xml_ = xml_reader_->quickLoadXML(services_.kelpo_link.toString() + QStringLiteral("xml/") + name +
                                           QStringLiteral(".xml"));
    promos_ = Catalogue::rows(promo_xml_, QStringLiteral("promo"));

    set_loader(true);
    promo_amount_ = int(promos_.size());
    promo_count_ = 0;
    emit slides_changed();
    if (promos_.isEmpty())
        start_showing();
    else
        load_promo();
}

void PromoMC::clean_up()
{
    advance_.cancel();
    finger_on_ = false;
    step_ = Step::Idle;
    if (file_control_) {
        // Disconnected before cleanUp, so nothing it emits can come back through on_close and
        // start the next row while everything is being taken down.
        disconnect(file_control_.get(), nullptr, this, nullptr);
        file_control_->cleanUp();
        file_control_.reset();
    }
    const bool had_slides = !slides_.isEmpty() || !dots_.isEmpty();
    for (PromoHolder* slide : std::as_const(slides_)) {
        slide->unhook();
        slide->set_visible(false);
        // A tap on this slide may be what led here: it goes once the tap has returned.
        slide->deleteLater();
    }
    slides_.clear();
    dots_.clear();
    if (had_slides)
        emit slides_changed();
    if (marker_visible_) {
        marker_visible_ = false;
        emit marker_changed();
    }
    if (xml_reader_) {
        xml_reader_->cleanUp();
        xml_reader_.reset();
    }
    promos_.clear();
    promo_xml_.clear();
    showing_ = false;
    set_loader(false);
}

QString PromoMC::current_picture() const
{
    return Catalogue::field(promos_.at(promo_count_), QStringLiteral("promo_img"));
}

void PromoMC::load_promo()
{
    const QString address = current_picture();
    if (file_control_->fileExist(address)) {
        load_picture();
        return;
    }
    // Set before the call, so a reply that arrives during fileSave is already matched to its step.
    step_ = Step::Saving;
    file_control_->fileSave(address);
}

void PromoMC::load_picture()
{
    step_ = Step::Loading;
    file_control_->getImg(current_picture(), false);
}

void PromoMC::on_complete()
{
    if (step_ == Step::Saving) {
        load_picture();
    } else if (step_ == Step::Loading) {
        add_slide();
        next_promo();
    }
}

// A picture that will not load costs only its own row: no slide is made and the next row starts,
// so slides_ can end up shorter than promo_amount_.
void PromoMC::on_close()
{
    // A failed download still tries the picture: a copy may be there after all.
    if (step_ == Step::Saving)
        load_picture();
    else if (step_ == Step::Loading)
        next_promo();
}

void PromoMC::add_slide()
{
    const QDomElement& row = promos_.at(promo_count_);
    QString action = Catalogue::field(row, QStringLiteral("promo_action"));
    const QString android_action = Catalogue::field(row, QStringLiteral("promo_action_android"));
    if (services_.global.platform() != GlobalObject::IOS && !android_action.isEmpty())
        action = android_action;

    auto* slide = new PromoHolder(
        PromoHolder::Content{file_control_->response_url, file_control_->response_size,
                             Catalogue::field(row, QStringLiteral("promo_name")),
                             Catalogue::field(row, QStringLiteral("promo_btn")), action},
        this);
    connect(slide, &PromoHolder::play_tapped, this, [this, slide](qreal x, qreal y, qreal w) {
        if (shown_slide() != slide)
            return;
        // With w at 600, a tap at x 550 and y 200 steps on, while x 550 and y 320 runs the action.
        if (x < EDGE && y < EDGE_MAX_Y)
            previous_slide();
        else if (x > w - EDGE && y < EDGE_MAX_Y)
            next_slide();
        else
            act(*slide);
    });
    slides_ << slide;
    emit slides_changed();
}

void PromoMC::next_promo()
{
    step_ = Step::Idle;
    ++promo_count_;
    if (promo_count_ < promo_amount_)
        load_promo();
    else
        start_showing();
}

QList<qreal> PromoMC::dot_positions(int n)
{
    // Number of spacings from the first dot to the centre. Four slides give 2 - 0.5 = 1.5, so the
    // dots start at 320 - 45 = 275 and go on to 305, 335 and 365; three give 1, hence 290, 320 and
    // 350.
    const qreal offset = qreal(n / 2) - (n % 2 == 0 ? 0.5 : 0.0);
    QList<qreal> xs;
    for (int i = 0; i < n; ++i)
        xs << DOT_CENTRE_X - DOT_SPACING * offset + DOT_SPACING * i;
    return xs;
}

void PromoMC::start_showing()
{
    set_loader(false);
    promo_count_ = 0;
    showing_ = true;
    const int n = int(slides_.size());
    dots_ = dot_positions(n);
    marker_visible_ = n > 0;
    emit slides_changed();
    emit marker_changed();
    // Counting from 0, this step shows index 1 when there are two or more slides and index 0 when
    // there is one.
    if (n > 0)
        next_slide();
    emit shown();
}

void PromoMC::next_slide()
{
    const int n = int(slides_.size());
    if (n == 0)
        return;
    promo_count_ = promo_count_ >= n - 1 ? 0 : promo_count_ + 1;
    show_slide();
}

void PromoMC::previous_slide()
{
    const int n = int(slides_.size());
    if (n == 0)
        return;
    promo_count_ = promo_count_ <= 0 ? n - 1 : promo_count_ - 1;
    show_slide();
}

// Needs promo_count_ valid in both slides_ and dots_, and dots_ is filled only by start_showing.
// Each call restarts the full ADVANCE_MS wait, whether a tap or the timer led here.
void PromoMC::show_slide()
{
    for (PromoHolder* slide : std::as_const(slides_)) {
        slide->unhook();
        slide->set_visible(false);
    }
    PromoHolder* slide = slides_.at(promo_count_);
    slide->set_visible(true);
    slide->hook();
    marker_x_ = dots_.at(promo_count_);
    emit marker_changed();
    schedule_advance(services_.clock.now_ms() + ADVANCE_MS);
}

void PromoMC::schedule_advance(qint64 due)
{
    advance_.cancel();
    // Kept even when no timer is set, because finger_up works out the next step from it.
    advance_due_ = due;
    if (slides_.size() < 2 || finger_on_)
        return;
    const qint64 wait = std::max<qint64>(0, due - services_.clock.now_ms());
    advance_ = services_.clock.call_later(int(wait), [this] { next_slide(); });
}

void PromoMC::finger_down()
{
    finger_on_ = true;
    advance_.cancel();
}

void PromoMC::finger_up()
{
    if (!finger_on_)
        return;
    finger_on_ = false;
    // A slide due at 7000 stays due then if the finger lifts at 2000 (5000 is earlier), but a lift
    // at 6000 moves the step to 9000.
    schedule_advance(std::max(advance_due_, services_.clock.now_ms() + HOLD_AFTER_TOUCH_MS));
}

void PromoMC::play_tap(qreal x, qreal y, qreal w)
{
    if (PromoHolder* slide = shown_slide())
        slide->play_tap(x, y, w);
}

// The link and its quick flag are stored before the signal, so that whatever answers it can find
// them. An unknown type still reports item_viewed and then opens nothing.
void PromoMC::act(const PromoHolder& slide)
{
    const QString& type = slide.actionType();
    GlobalObject& global = services_.global;
    emit item_viewed(QStringLiteral("promo"), slide.promo_txt());
    if (type == u"video") {
        global.quick_video = true;
        global.video_link = slide.actionName();
        emit new_screen_event(SCREEN_VIDEO);
    } else if (type == u"game") {
        global.quick_game = true;
        global.game_link = slide.actionName();
        emit new_screen_event(SCREEN_SELECTION_GAME);
    } else if (type == u"story") {
        emit new_screen_event(SCREEN_SELECTION_STORY);
    } else if (type == u"camera") {
        emit new_screen_event(SCREEN_PHOTO);
    }
}

QList<QObject*> PromoMC::slides() const
{
    QList<QObject*> out;
    out.reserve(slides_.size());
    for (PromoHolder* slide : slides_)
        out << slide;
    return out;
}

PromoHolder* PromoMC::shown_slide() const
{
    // While rows are loading promo_count_ counts promos, not slides, so showing_ has to be checked
    // before it is used as an index.
    if (!showing_ || promo_count_ < 0 || promo_count_ >= slides_.size())
        return nullptr;
    PromoHolder* slide = slides_.at(promo_count_);
    return slide->visible() ? slide : nullptr;
}

QVariantList PromoMC::dots() const
{
    QVariantList out;
    for (qreal x : dots_)
        out << x;
    return out;
}

void PromoMC::set_loader(bool visible)
{
    if (visible)
        spin_.init();
    else
        spin_.clean_up();
    if (visible == loader_visible_)
        return;
    loader_visible_ = visible;
    emit loader_changed();
}
