/*
 * Takes the user from the live camera to a decorated photo and on to the gallery or an e-mail. In
 * camera mode a tap draws the preview into photo_, lets the camera go and enters sticker mode; a
 * confirmed retake empties the photo area and starts again. An export works from a scene built of
 * the photo and the placed stickers: the gallery takes it in one step, while the e-mail goes
 * through encoder, file write and form, each started by the signal of the one before. Connections
 * are kept in lists by purpose, so that a group can be dropped alone.
 */
#include "screens/photo/screen_photo.h"

#include "controls/gate/grown_ups_gate.h"
#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"
#include "core/photo/photo_file.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"
#include "platform/camera/frame_view.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/jpeg/jpeg_encoder.h"
#include "platform/stage.h"

using namespace ScreenConstants;

namespace {
// Drops a step of the export that is reporting from inside its own signal: it goes once that
// signal has returned.
template <typename T>
void let_go(std::unique_ptr<T>& step, QObject* listener)
{
    if (!step)
        return;
    // Disconnected first, so that nothing the step emits before its deferred deletion reaches the
    // listener. After release the pointer is null: a new step can be stored at once, and a second
    // call does nothing.
    step->disconnect(listener);
    step.release()->deleteLater();
}
} // namespace

// The services parameter is moved from in the first initialiser, so the later ones read services_
// instead. An Http of the screen's own is made only when the services bring none, and the e-mail
// form uses whichever there is.
ScreenPhoto::ScreenPhoto(Services services, QObject* parent)
    : Screen(SCREEN_PHOTO, parent),
      services_(std::move(services)),
      library_(services_.bundle),
      sticker_mc_(QStringLiteral("sticker_mc"),
                  QRectF(0, services_.screen.height() - STRIP_HEIGHT, services_.screen.width(), STRIP_HEIGHT)),
      scrollbar_mc_(services_.clock,
                    QRectF(0, services_.screen.height() - STRIP_HEIGHT, services_.screen.width(), STRIP_HEIGHT), this),
      double_tap_mc_(services_.clock),
      fts_(stage_),
      undo_(fts_, photo_holder_),
      own_http_(services_.http ? nullptr : std::make_unique<Http>(20000)),
      email_box_({services_.global, services_.http ? *services_.http : *own_http_, services_.clock,
                  FileArea(services_.global.storage_dir(), true), services_.bundle}),
      loading_arrow_(services_.clock)
{
    scrollbar_mc_.set_type(IOSScrollArea::HORIZONTAL);
    scrollbar_mc_.set_item(&sticker_mc_);
    bin_mc_.set_position(services_.screen.width() - BIN_INSET_X,
                         services_.screen.height() - STRIP_HEIGHT - BIN_ABOVE_STRIP);
    connect(&undo_, &TransformUndo::can_undo_changed, this, [this] {
        if (undo_.can_undo())
            undo_btn_.enable();
        else
            undo_btn_.disable();
    });
    // Set by hand, as the connection above acts only on a later change of the undo history.
    undo_btn_.disable();
}

// The store timer and the export steps go first, while the members that their handlers use still
// exist.
ScreenPhoto::~ScreenPhoto()
{
    release_export();
    fts_.cleanup();
    remove_preview();
}

QUrl ScreenPhoto::view() const
{
    // Registered before the address is handed out, so that the type is known by the time the view
    // is loaded.
    FrameView::register_type();
    return QUrl(QStringLiteral("qrc:/pib/screens/photo/PhotoScreenView.qml"));
}

QList<QObject*> ScreenPhoto::sticker_objects() const
{
    QList<QObject*> list;
    for (StripSticker* s : sticker_vector_)
        list << s;
    return list;
}

// Keeps the holder's child order, which scene() passes on to the export.
QList<TransformSprite*> ScreenPhoto::placed_stickers() const
{
    QList<TransformSprite*> list;
    for (DisplayNode* node : photo_holder_.children())
        if (auto* sprite = qobject_cast<TransformSprite*>(node))
            list << sprite;
    return list;
}

void ScreenPhoto::setup_text(const QDomDocument& texts, const QString& language)
{
    const auto t = [&texts](const char* key) { return Catalogue::text(texts, QString::fromLatin1(key)); };
    // The label in each language, for controls that choose one text size to fit them all.
    const auto both = [this](const char* key) { return services_.global.every_language({QString::fromLatin1(key)}); };
    for (BasicButton* back : {&back_btn_, option_box_.cancel_btn()}) {
        back->set_btn_txt(t("back_btn"));
        back->set_size_texts(both("back_btn"));
    }
    double_tap_mc_.set_mes_lbl(t("double_tap"), both("double_tap"));
    // The order is title, text, cancel, ok. The notices shown in confirm_box_ leave cancel empty,
    // as that box is given one button text only.
    retake_ = {t("lose_photo_title"), t("lose_photo"), t("cancel_txt"), t("ok_txt")};
    no_camera_ = {t("no_camera_title"), t("no_camera_msg"), {}, t("no_camera_confirm")};
    no_connection_ = {t("no_connection_title"), t("no_connection_txt"), t("cancel_txt"), t("no_connection_again")};
    email_sent_ = {t("email_sent_title"), t("email_sent_msg"), {}, t("email_sent_confirm")};
    saved_success_ = {t("saved_success_title"), t("saved_success_txt"), {}, t("saved_success_ok")};
    saved_failed_ = {t("saved_failed_title"), t("saved_failed_txt"), {}, t("saved_failed_ok")};
    email_box_.setup_text(texts, language);
}

// Keeps the connection in the given list, so that unhook() can later drop the whole group at once.
void ScreenPhoto::hook(QList<QMetaObject::Connection>& hooks, BasicButton* button, void (ScreenPhoto::*handler)())
{
    hooks << connect(button, &BasicButton::clicked, this, handler);
}

void ScreenPhoto::unhook(QList<QMetaObject::Connection>& hooks)
{
    for (const auto& c : std::as_const(hooks))
        disconnect(c);
    hooks.clear();
}

void ScreenPhoto::init()
{
    switch_shown_.set_visible(false);
    photo_btn_.connectButtons({&sticker_btn_, &email_btn_});
    sticker_btn_.connectButtons({&photo_btn_, &email_btn_});
    email_btn_.connectButtons({&photo_btn_, &sticker_btn_});

    init_stickers();
    disable_stickers();

    msg_box_.hide_message();
    confirm_box_.hide_message();
    option_box_.hide_options();
    double_tap_mc_.hide();
    loading_box_.set_visible(false);

    hook(tab_hooks_, &photo_btn_, &ScreenPhoto::photo_tab_clicked);
    hook(tab_hooks_, &sticker_btn_, &ScreenPhoto::sticker_tab_clicked);
    hook(tab_hooks_, &email_btn_, &ScreenPhoto::email_tab_clicked);
    hook(back_hook_, &back_btn_, &ScreenPhoto::back_clicked_here);
    undo_hooks_ << connect(&undo_btn_, &BasicButton::clicked, this, [this] {
        if (current_mode_ == STICKER_MODE)
            undo_.undo();
    });

    photo_btn_.selected();

    bin_mc_.set_visible(false);
    bin_mc_.set_mouse_enabled(false);
    fts_.set_bin(&bin_mc_);

    if (services_.cameras.is_supported()) {
        shutter_.set_visible(false);
        camera_rotation_ = IPHONE_ROTATION;
        setup_camera();
    } else {
        confirm_hooks_ << connect(&confirm_box_, &ConfirmMessageBox::ok_event, this, [this] {
            // A handler may drop its own connection: Qt keeps the running slot alive until it
            // returns, so the captured this is still valid on the next line.
            unhook(confirm_hooks_);
            request_screen(SCREEN_INTRO);
        });
        confirm_box_.show_message(no_camera_.title, no_camera_.text, no_camera_.ok);
    }
}

// Expects the strip's numbers to run from 1 without a gap, since the loop counts up to the number
// of names found.
void ScreenPhoto::init_stickers()
{
    const QStringList children = library_.strip_children();
    for (int i = 1; i <= children.size(); ++i) {
        const QString name = QStringLiteral("sticker_%1").arg(i);
        if (children.contains(name))
            sticker_vector_ << new StripSticker(i, library_.strip_picture(name), this);
    }
    // One gap before the first tile and one after each: three stickers take three tiles and four
    // gaps.
    sticker_mc_.set_width(TILE_GAP + sticker_vector_.size() * (TILE + TILE_GAP));
    emit stickers_changed();
}

void ScreenPhoto::set_mode(const QString& mode)
{
    if (mode == current_mode_)
        return;
    current_mode_ = mode;
    emit mode_changed();
}

// The photo tab is left out because it takes the picture in camera mode. The signal is emitted
// here as well, since set_mode() stays silent when the mode is unchanged, and the new opacity
// would go unnoticed.
void ScreenPhoto::set_tabs(bool on)
{
    for (RadioButton* tab : {&sticker_btn_, &email_btn_}) {
        if (on)
            tab->enable();
        else
            tab->disable();
    }
    tabs_opacity_ = on ? 1.0 : DIMMED;
    emit mode_changed();
}

// ---------------------------------------------------------------------------------------------
// The camera

void ScreenPhoto::setup_camera()
{
    // Starts a camera round, from init() and again after a confirmed retake. What the last round
    // left, photo, stickers and undo steps, is dropped before the new preview is made.
    set_mode(CAMERA_MODE);
    photo_btn_.selected();
    empty_photo_area();
    photo_taps_ = true;
    set_tabs(false);
    disable_stickers();

    camera_ = services_.cameras.get_camera();
    // get_camera may give null; the preview is then still built, with no camera attached.
    if (camera_)
        camera_->set_mode(CAPTURE_SIZE, services_.cameras.display_frame_rate(), true);
    add_camera();

    // Old hooks go before new ones are made. A flip button connected twice would turn the preview
    // twice for one tap, and so end where it began.
    unhook(camera_hooks_);
    flip_shown_.set_visible(true);
    hook(camera_hooks_, &flip_btn_, &ScreenPhoto::flip_clicked);
    if (services_.cameras.count() > 1) {
        switch_shown_.set_visible(true);
        hook(camera_hooks_, &switch_btn_, &ScreenPhoto::switch_clicked);
    }
}

// The camera is detached before the surface goes. Moving the surface into a local makes preview_
// null by the time the signal is emitted, yet keeps the surface alive until the listeners have
// returned and can no longer be showing it.
void ScreenPhoto::remove_preview()
{
    if (!preview_)
        return;
    preview_->attach_camera(nullptr);
    std::unique_ptr<CameraSurface> gone = std::move(preview_);
    emit preview_changed();
}

void ScreenPhoto::add_camera()
{
    remove_preview();
    const qreal w = services_.screen.width();
    const qreal h = services_.screen.height();
    preview_ = std::make_unique<CameraSurface>(QSizeF(h, h));
    preview_->set_rotation(camera_rotation_);
    // The position is that of the square's own origin, which the rotation brings to a different
    // corner. On a 1024 by 768 screen the side is 768, and the origin goes to (128, 768) or (896,
    // 0); either way the square is centred, from x 128 to 896, and fills the height.
    if (camera_rotation_ == ANDROID_ROTATION)
        preview_->set_position((w - h) / 2, h);
    else
        preview_->set_position((h + w) / 2, 0);
    preview_->attach_camera(camera_.get());
    emit preview_changed();
}

// The chosen rotation outlives the preview: export_turn() reads it again once the photo is taken.
void ScreenPhoto::flip_clicked()
{
    camera_rotation_ = camera_rotation_ == ANDROID_ROTATION ? IPHONE_ROTATION : ANDROID_ROTATION;
    add_camera();
}

void ScreenPhoto::switch_clicked()
{
    const int count = services_.cameras.count();
    if (count == 0)
        return;
    // Goes round the cameras: with two of them the number runs 0, 1, 0.
    if (++camera_num_ >= count)
        camera_num_ = 0;
    const bool android = services_.global.platform() == GlobalObject::ANDROID;
    // On Android the camera is asked for by its listed name, elsewhere by its index written as
    // text.
    std::unique_ptr<Camera> next = android
                                       ? services_.cameras.get_camera(services_.cameras.names().value(camera_num_))
                                       : services_.cameras.get_camera(QString::number(camera_num_));
    // The present camera and preview stay when the next one cannot be had. camera_num_ has already
    // moved on, so the next tap tries the one after.
    if (!next)
        return;
    next->set_mode(CAPTURE_SIZE, services_.cameras.display_frame_rate(), true);
    // The surface lets go of the old camera before the assignment below destroys it.
    if (preview_)
        preview_->attach_camera(nullptr);
    camera_ = std::move(next);
    // Both branches rebuild the preview on the new camera; on Android the rotation is changed as
    // well.
    if (android)
        flip_clicked();
    else
        add_camera();
}

void ScreenPhoto::take_photo()
{
    SoundControl::camera_noise();
    // With the flip and switch buttons unhooked, camera_rotation_ keeps the value the photo was
    // taken with until the next camera round.
    unhook(camera_hooks_);
    flip_shown_.set_visible(false);
    switch_shown_.set_visible(false);
    photo_taps_ = false;

    // Drawn at the export's scale, so that the exported photo is not a blow-up of a smaller one.
    const qreal scale = PhotoScene{services_.screen, {}, {}, export_size()}.export_scale();
    // Must come before remove_preview() below, which destroys the surface it draws from. Without a
    // preview the photo is null.
    photo_ = preview_ ? preview_->draw_turned((QSizeF(services_.screen) * scale).toSize(), scale) : QImage();
    // Kept with the photo, because the device may be held another way by the time of the export.
    photo_orientation_ = services_.cameras.orientation();
    emit photo_changed();

    shutter_.set_visible(true);
    // Only the layer waits for the timer; the change to sticker mode below happens at once beneath
    // it. The handle lets clean_up() cancel the call.
    shutter_off_ = services_.clock.call_later(SHUTTER_MS, [this] { shutter_.set_visible(false); });

    // The preview detaches from the camera before the camera is destroyed.
    remove_preview();
    camera_.reset();
    setup_stickers();
}

void ScreenPhoto::empty_photo_area()
{
    remove_preview();
    if (!photo_.isNull()) {
        photo_ = QImage();
        emit photo_changed();
    }
    // Listed before remove_all() empties the holder, as the list is read from the holder's
    // children. The sprites are deleted later, from the event loop, and undo_, which was told of
    // them in place_sticker(), is cleared before that happens.
    const QList<TransformSprite*> placed = placed_stickers();
    photo_holder_.remove_all();
    for (TransformSprite* sprite : placed)
        sprite->deleteLater();
    undo_.clear();
}

// ---------------------------------------------------------------------------------------------
// Stickers

void ScreenPhoto::setup_stickers()
{
    // Reached after a photo is taken, and again when the e-mail form closes or storing fails.
    // Placed stickers and undo steps are left alone, so the user goes on where they stopped.
    set_mode(STICKER_MODE);
    sticker_btn_.selected();
    set_tabs(true);
    enable_stickers();
}

void ScreenPhoto::enable_stickers()
{
    scrollbar_mc_.enable();
    strip_shown_.set_visible(true);
    // Opening the strip starts the hint afresh, also when the sticker tab brings the strip back.
    double_tap_mc_.show_for(HINT_MS, HINT_FADE_MS);
    strip_taps_ = true;
}

void ScreenPhoto::disable_stickers()
{
    scrollbar_mc_.disable();
    strip_shown_.set_visible(false);
    strip_taps_ = false;
}

void ScreenPhoto::sticker_list_clicked(int num)
{
    if (!strip_taps_)
        return;
    const qint64 now = services_.clock.now_ms();
    // Only the time between taps counts, not which sticker was hit: the second tap's sticker is
    // placed. The time moves on with each tap, so three quick ones, each close enough to the last,
    // place two stickers.
    const bool double_tap = now - click_time_ < DOUBLE_TAP_MS;
    click_time_ = now;
    if (scrollbar_mc_.valid_click() && double_tap)
        place_sticker(num);
}

// Gives nullptr, with nothing changed on screen, when the library has no picture of that number.
// The screen is the sprite's QObject parent, so a sprite not deleted earlier goes with the screen.
TransformSprite* ScreenPhoto::place_sticker(int num)
{
    const QImage picture = library_.picture(QStringLiteral("StickerMC%1").arg(num));
    if (picture.isNull())
        return nullptr;
    auto* sprite = new TransformSprite(picture, {}, this);
    sprite->setObjectName(QStringLiteral("sticker"));
    // The scaled size is needed to centre the sticker. A picture 200 wide at a scale of 0.5 is 100
    // wide, so on a screen 1024 wide its left edge lies at 512 - 50 = 462.
    const qreal w = sprite->natural_width() * STICKER_SCALE;
    const qreal h = sprite->natural_height() * STICKER_SCALE;
    sprite->set_transform(QTransform(STICKER_SCALE, 0, 0, STICKER_SCALE, services_.screen.width() / 2.0 - w / 2,
                                     services_.screen.height() / 2.0 - h / 2));
    photo_holder_.add_child(sprite);
    fts_.registerSprite(sprite);
    // Told last, when the sprite is in the holder and registered with the transform tool.
    undo_.placed(sprite);
    return sprite;
}

void ScreenPhoto::tour_stickers()
{
    if (current_mode_ == CAMERA_MODE)
        take_photo();
    if (current_mode_ != STICKER_MODE)
        return;
    // A party hat on the child's head, glasses on the eyes and a kitten on the shirt.
    const struct {
        int num;
        QPointF centre;
        qreal scale;
        qreal degrees;
    } poses[] = {{1, {335, 250}, 0.55, -12}, {3, {320, 462}, 0.78, 0}, {8, {515, 615}, 0.42, 12}};
    TransformSprite* first = nullptr;
    for (const auto& pose : poses) {
        TransformSprite* sprite = place_sticker(pose.num);
        if (!sprite)
            continue;
        // Turned without a shift first, to see where the sprite's centre lands; the shift is what
        // is left to the pose's centre. For the second pose, a picture of 400 by 200 has its
        // centre land at (156, 78), and (320, 462) then needs a shift of (164, 384).
        const QTransform turned = turn_and_scale(pose.degrees * M_PI / 180, pose.scale);
        const QPointF centre = turned.map(QPointF(sprite->natural_width() / 2, sprite->natural_height() / 2));
        sprite->set_transform(turn_and_scale(pose.degrees * M_PI / 180, pose.scale, pose.centre - centre));
        if (!first)
            first = sprite;
    }
    if (first)
        fts_.activateSprite(first);
}

// ---------------------------------------------------------------------------------------------
// Taps

void ScreenPhoto::photo_area_tapped()
{
    if (photo_taps_ && current_mode_ == CAMERA_MODE)
        take_photo();
}

// In camera mode the tab is a second shutter button. In sticker mode it asks first, as a retake
// throws away the photo and its stickers.
void ScreenPhoto::photo_tab_clicked()
{
    if (current_mode_ == CAMERA_MODE)
        take_photo();
    else if (current_mode_ == STICKER_MODE)
        ask_retake();
}

void ScreenPhoto::ask_retake()
{
    // The box is shared with ask_connection(). A handler left from the other question would answer
    // this one too.
    unhook(box_hooks_);
    box_hooks_ << connect(&msg_box_, &SimpleMessageBox::ok_event, this, [this] {
        unhook(box_hooks_);
        setup_camera();
    });
    box_hooks_ << connect(&msg_box_, &SimpleMessageBox::cancel_event, this, [this] { unhook(box_hooks_); });
    msg_box_.show_message(retake_.title, retake_.text, retake_.cancel, retake_.ok);
}

void ScreenPhoto::sticker_tab_clicked()
{
    if (current_mode_ != STICKER_MODE)
        return;
    SoundControl::random_noise();
    // In sticker mode the tab opens and closes the strip; the photo and its stickers stay as they
    // are.
    if (strip_shown_.visible())
        disable_stickers();
    else
        enable_stickers();
}

void ScreenPhoto::email_tab_clicked()
{
    if (current_mode_ != STICKER_MODE)
        return;
    SoundControl::random_noise();
    // The transform handles are put away before the options come up over the photo.
    fts_.hideHandlers();
    show_options();
}

void ScreenPhoto::back_clicked_here()
{
    SoundControl::random_noise();
    request_screen(SCREEN_INTRO);
}

// ---------------------------------------------------------------------------------------------
// The pointer over the photo area

void ScreenPhoto::photo_press(qreal x, qreal y, const QString& ui)
{
    // ui names the control under the pointer and is empty over the photo area itself. Only a press
    // with no control in the way, in sticker mode, reaches the stickers.
    const QPointF p(x, y);
    if (ui.isEmpty() && current_mode_ == STICKER_MODE)
        photo_holder_.touch_down(p);
    // A control above the photo area covers the frame.
    stage_.hover(p, ui.isEmpty());
}

void ScreenPhoto::photo_move(qreal x, qreal y)
{
    stage_.move(QPointF(x, y));
}

void ScreenPhoto::photo_release(qreal x, qreal y, const QString& ui, bool still_present)
{
    const QPointF p(x, y);
    // Not tied to a mode, so a drag begun on a sticker gets its release in any case. With no
    // control under the pointer, the target is looked up among the nodes of the holder.
    stage_.release(p, ui.isEmpty() ? photo_holder_.target_name_at(p) : ui, still_present);
}

void ScreenPhoto::photo_hover(qreal x, qreal y, bool present)
{
    stage_.hover(QPointF(x, y), present);
}

void ScreenPhoto::pinch(qreal scale, qreal degrees)
{
    if (current_mode_ != STICKER_MODE)
        return;
    // Zoom always goes: its first event, at 1, ends a drag as the pinch takes hold.
    photo_holder_.zoom_gesture(scale, scale);
    if (degrees != 0)
        photo_holder_.rotate_gesture(degrees);
}

// ---------------------------------------------------------------------------------------------
// The share step

QSize ScreenPhoto::export_size() const
{
    // Without a stage the export falls back to the size of the screen layout.
    return services_.stage ? services_.stage->pixel_resolution() : services_.screen;
}

PhotoScene ScreenPhoto::scene() const
{
    // Built anew on each call, so it holds the photo and the stickers' transforms as they are at
    // that moment.
    PhotoScene out{services_.screen, photo_, {}, export_size()};
    for (const TransformSprite* sprite : placed_stickers())
        out.stickers << PhotoScene::Sticker{sprite->picture(), sprite->natural_size(), sprite->transform()};
    return out;
}

QImage ScreenPhoto::render(int turn) const
{
    return render_scene(scene(), turn);
}

int ScreenPhoto::export_turn() const
{
    // The leading :: reaches the free function; without it the name would find this member, which
    // takes no arguments.
    return ::export_turn(camera_rotation_, photo_orientation_);
}

QImage ScreenPhoto::export_image() const
{
    return export_photo(scene(), export_turn(), library_.picture(LOGO));
}

void ScreenPhoto::show_options()
{
    option_box_.show_options();
    hook_options();
}

void ScreenPhoto::hook_options()
{
    // Saving and e-mailing drop these hooks when they start, so that a second tap does nothing
    // meanwhile. email_image_now() comes back here to arm the buttons again when there is no
    // connection.
    unhook(option_hooks_);
    hook(option_hooks_, option_box_.cancel_btn(), &ScreenPhoto::close_options);
    hook(option_hooks_, option_box_.save_btn(), &ScreenPhoto::save_image);
    hook(option_hooks_, option_box_.email_btn(), &ScreenPhoto::email_image);
}

void ScreenPhoto::close_options()
{
    option_box_.hide_options();
    unhook(option_hooks_);
}

void ScreenPhoto::show_loading(bool on)
{
    loading_box_.set_visible(on);
    if (on)
        loading_arrow_.init();
    else
        loading_arrow_.clean_up();
}

void ScreenPhoto::show_notice(const Message& notice)
{
    confirm_box_.show_message(notice.title, notice.text, notice.ok);
}

void ScreenPhoto::save_image()
{
    unhook(option_hooks_);
    SoundControl::random_noise();
    show_loading(true);
    // no_gallery_ stands in when the services bring no gallery, so the code below needs no null
    // check.
    Gallery& gallery = services_.gallery ? *services_.gallery : no_gallery_;
    if (!gallery.accepts_images()) {
        show_loading(false);
        close_options();
        show_notice(saved_failed_);
        return;
    }
    writer_ = gallery.writer();
    // Connected before add_image(), so that a report made during that call is not missed.
    connect(writer_.get(), &GalleryWriter::complete, this, [this] { gallery_done(true); });
    connect(writer_.get(), &GalleryWriter::error, this, [this](const QString& reason) {
        trace(QStringLiteral("[save_image] not added to the gallery: ") + reason);
        gallery_done(false);
    });
    // The picture is drawn here, on the calling thread, whereas store_img() leaves the drawing to
    // the encoder's thread.
    writer_->add_image(export_image());
}

// Runs inside the writer's own signal, so the writer is dropped with let_go(); a reset would
// destroy it while it is still emitting.
void ScreenPhoto::gallery_done(bool added)
{
    show_loading(false);
    close_options();
    let_go(writer_, this);
    show_notice(added ? saved_success_ : saved_failed_);
}

void ScreenPhoto::email_image()
{
    // The options stay open and hooked while the gate asks; they change only once the callback
    // runs.
    ask_grown_up(services_.gate, this, [this] { email_image_now(); });
}

void ScreenPhoto::email_image_now()
{
    unhook(option_hooks_);
    if (services_.global.connection()->available()) {
        close_options();
        show_loading(true);
        setup_email();
        return;
    }
    // The options stay open behind the question, so their buttons must work again if it is
    // cancelled.
    hook_options();
    ask_connection();
}

void ScreenPhoto::ask_connection()
{
    unhook(box_hooks_);
    box_hooks_ << connect(&msg_box_, &SimpleMessageBox::ok_event, this, [this] {
        unhook(box_hooks_);
        // Trying again leads back to the options, not straight to the send. E-mail has to be
        // tapped once more, and the connection is then checked anew.
        email_tab_clicked();
    });
    box_hooks_ << connect(&msg_box_, &SimpleMessageBox::cancel_event, this, [this] { unhook(box_hooks_); });
    msg_box_.show_message(no_connection_.title, no_connection_.text, no_connection_.cancel, no_connection_.ok);
}

// Expects the options closed and the loading box shown, as both callers see to. The file number is
// padded to three digits: a clock reading of 1234007 gives 007.
void ScreenPhoto::setup_email()
{
    fts_.hideHandlers();
    email_btn_.selected();
    disable_stickers();
    SoundControl::random_noise();
    // Three digits of the clock: exports whose readings end alike share the file.
    img_path_ = IMG_PREFIX + QString::number(services_.clock.now_ms() % 1000).rightJustified(3, u'0') +
                QStringLiteral(".jpg");
    // The handle lets release_export() cancel the store when the screen is left during the delay.
    store_later_ = services_.clock.call_later(STORE_DELAY_MS, [this] { store_img(); });
}

void ScreenPhoto::store_img()
{
    encoder_ = std::make_unique<JpegEncoder>();
    connect(encoder_.get(), &JpegEncoder::complete, this, &ScreenPhoto::img_encoded);
    connect(encoder_.get(), &JpegEncoder::failed, this, &ScreenPhoto::store_failed);
    // Drawn on the encoder's thread from a copy of what the photo area shows now.
    encoder_->encode([scene = scene(), turn = export_turn(), logo = library_.picture(LOGO)] {
        // this is not captured, so the encoder's thread touches neither the live sprites nor the
        // sticker library, whose cache has no lock.
        return export_photo(scene, turn, logo);
    });
}

void ScreenPhoto::img_encoded()
{
    // Read before let_go(), which leaves encoder_ null.
    const QByteArray bytes = encoder_->bytes();
    let_go(encoder_, this);
    file_write_ = std::make_unique<PhotoFileWrite>();
    connect(file_write_.get(), &PhotoFileWrite::file_completed, this, &ScreenPhoto::file_completed);
    connect(file_write_.get(), &PhotoFileWrite::io_error, this, &ScreenPhoto::store_failed);
    file_write_->write(FileArea(services_.global.storage_dir(), true), img_path_, bytes);
}

// Last link of the chain. The form gets only the file's name: it was given the same storage folder
// in the constructor, so it looks where the write has put the file.
void ScreenPhoto::file_completed()
{
    let_go(file_write_, this);
    unhook(form_hooks_);
    form_hooks_ << connect(&email_box_, &EmailWindow::close, this, &ScreenPhoto::email_cancelled);
    form_hooks_ << connect(&email_box_, &EmailWindow::email_success, this, &ScreenPhoto::email_sent);
    email_box_.show_email(img_path_);
    email_box_.set_ready(true);
    show_loading(false);
}

// Serves both the encoder and the file write. let_go() does nothing on a null step, so both can be
// dropped without asking which one failed.
void ScreenPhoto::store_failed(const QString& error)
{
    trace(QStringLiteral("[save photo IMG Error]: ") + error);
    let_go(encoder_, this);
    let_go(file_write_, this);
    // Nothing to e-mail: say so and go back to the stickers, rather than leave the box up.
    show_loading(false);
    close_options();
    setup_stickers();
    show_notice(saved_failed_);
}

void ScreenPhoto::email_cancelled()
{
    unhook(form_hooks_);
    setup_stickers();
}

void ScreenPhoto::email_sent()
{
    SoundControl::success_noise();
    // The hooks go before the form is hidden, so that a close signalled while hiding would not run
    // email_cancelled() as well.
    unhook(form_hooks_);
    email_box_.hide_email();
    setup_stickers();
    show_notice(email_sent_);
}

// Called from the destructor and clean_up() rather than from a step's own signal, so the steps can
// be destroyed at once. The timer is cancelled first, so that it cannot start a new encoder
// afterwards.
void ScreenPhoto::release_export()
{
    store_later_.cancel();
    writer_.reset();
    encoder_.reset();
    file_write_.reset();
    unhook(option_hooks_);
    unhook(form_hooks_);
}

void ScreenPhoto::tour_options()
{
    if (current_mode_ == STICKER_MODE)
        email_tab_clicked();
}

void ScreenPhoto::tour_saved()
{
    if (option_box_.shown())
        save_image();
}

// Goes straight to setup_email(), so the pose needs neither an answer at the gate nor a
// connection. The photo file is still to be made when the fields are filled.
void ScreenPhoto::tour_email()
{
    if (current_mode_ != STICKER_MODE)
        return;
    confirm_box_.hide_message();
    close_options();
    show_loading(true);
    setup_email();
    // Filled in as a parent would; the form keeps them until it is hidden.
    for (auto [field, text] : {std::pair{email_box_.from_email_txt(), QStringLiteral("mam@example.org")},
                               std::pair{email_box_.to_email_txt(), QStringLiteral("nain@example.com")},
                               std::pair{email_box_.msg_txt(), QStringLiteral("Pib!")}}) {
        field->set_color(EmailWindow::TEXT_DARK);
        field->set_text(text);
    }
}

void ScreenPhoto::tour_email_failed()
{
    if (!email_box_.shown())
        return;
    // Without its file the send fails at once, before any request.
    FileArea(services_.global.storage_dir(), true).remove(img_path_);
    email_box_.ok_btn()->click();
}

// ---------------------------------------------------------------------------------------------

void ScreenPhoto::clean_up()
{
    // The transform tool lets go of the sprites before empty_photo_area() hands them to deletion.
    // That call also detaches the preview, so the camera can go after it.
    fts_.cleanup();
    empty_photo_area();
    camera_.reset();
    disable_stickers();
    double_tap_mc_.stop();
    shutter_off_.cancel();
    shutter_.set_visible(false);
    // Comes before the photo files are removed below, as a write still under way could leave a new
    // file behind.
    release_export();
    close_options();
    email_box_.clean_up();
    // No one sends the e-mail's photo files now (a send under way holds its own copy).
    remove_email_photos(FileArea(services_.global.storage_dir(), true));
    show_loading(false);
    unhook(confirm_hooks_);
    msg_box_.cleanup();
    unhook(box_hooks_);
    // init() connects all of these again on the next visit; a connection left over would make one
    // tap count twice.
    unhook(tab_hooks_);
    unhook(camera_hooks_);
    unhook(undo_hooks_);
    photo_taps_ = false;
    strip_taps_ = false;
    back_btn_.disable();
    unhook(back_hook_);
}
