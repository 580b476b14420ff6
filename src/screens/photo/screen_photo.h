#pragma once

#include "controls/confirm_message_box.h"
#include "controls/email/email_window.h"
#include "controls/loading_spin.h"
#include "controls/radio_button.h"
#include "controls/scroll/ios_scroll_area.h"
#include "controls/simple_message_box.h"
#include "controls/transform/display_node.h"
#include "controls/transform/free_transform_manager.h"
#include "controls/transform/pointer_stage.h"
#include "controls/transform/transform_undo.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_surface.h"
#include "core/photo/photo_render.h"
#include "platform/file_area.h"
#include "platform/gallery/gallery.h"
#include "platform/handle.h"
#include "screens/photo/photo_parts.h"
#include "shell/screen.h"

#include <QImage>
#include <QSize>
#include <memory>

class Clock;
class GlobalObject;
class GrownUpsGate;
class Http;
class JpegEncoder;
class PhotoFileWrite;
class Stage;

// The photo booth: a live camera preview that a tap turns into a photo, then stickers from a
// strip placed on it with a double tap and moved, turned, scaled and binned through the
// transform manager. Three tabs in one radio group: photo (the shutter, later the retake),
// stickers (the strip) and share (the share options: save to the gallery, or e-mail).
//
// The share step renders the photo upright with the stickers and the logo. The gallery gets it
// at once; for the e-mail it is encoded as JPEG and written into storage (both off the UI
// thread), then the e-mail form opens on the file. Every outcome ends in sticker mode with the
// photo and its stickers as they were.
class ScreenPhoto : public Screen {
    Q_OBJECT
    Q_PROPERTY(RadioButton* photo_btn READ photo_btn CONSTANT)
    Q_PROPERTY(RadioButton* sticker_btn READ sticker_btn CONSTANT)
    Q_PROPERTY(RadioButton* email_btn READ email_btn CONSTANT)
    Q_PROPERTY(qreal tabs_opacity READ tabs_opacity NOTIFY mode_changed)
    Q_PROPERTY(BasicButton* back_btn READ back_btn CONSTANT)
    Q_PROPERTY(BasicButton* flip_btn READ flip_btn CONSTANT)
    Q_PROPERTY(BasicButton* switch_btn READ switch_btn CONSTANT)
    Q_PROPERTY(BasicButton* undo_btn READ undo_btn CONSTANT)
    Q_PROPERTY(BoothPart* flip_shown READ flip_shown CONSTANT)
    Q_PROPERTY(BoothPart* switch_shown READ switch_shown CONSTANT)
    Q_PROPERTY(BoothPart* strip_shown READ strip_shown CONSTANT)
    Q_PROPERTY(BoothPart* shutter READ shutter CONSTANT)
    Q_PROPERTY(BoothPart* loading_box READ loading_box CONSTANT)
    Q_PROPERTY(NodeContainer* photo_holder READ photo_holder CONSTANT)
    Q_PROPERTY(CameraSurface* preview READ preview NOTIFY preview_changed)
    Q_PROPERTY(QImage photo READ photo NOTIFY photo_changed)
    Q_PROPERTY(QList<QObject*> sticker_vector READ sticker_objects NOTIFY stickers_changed)
    Q_PROPERTY(IOSScrollArea* scrollbar_mc READ scrollbar_mc CONSTANT)
    Q_PROPERTY(DoubleTapHint* double_tap_mc READ double_tap_mc CONSTANT)
    Q_PROPERTY(PlacedClip* bin_mc READ bin_mc CONSTANT)
    Q_PROPERTY(FreeTransformManager* fts READ fts CONSTANT)
    Q_PROPERTY(TransformUndo* undo READ undo CONSTANT)
    Q_PROPERTY(SimpleMessageBox* msg_box READ msg_box CONSTANT)
    Q_PROPERTY(ConfirmMessageBox* confirm_box READ confirm_box CONSTANT)
    Q_PROPERTY(PhotoOptions* option_box READ option_box CONSTANT)
    Q_PROPERTY(EmailWindow* email_box READ email_box CONSTANT)
    Q_PROPERTY(LoadingSpin* loading_arrow READ loading_arrow CONSTANT)
    Q_PROPERTY(QString current_mode READ current_mode NOTIFY mode_changed)
    Q_PROPERTY(int screen_width READ screen_width CONSTANT)
    Q_PROPERTY(int screen_height READ screen_height CONSTANT)

public:
    static inline const QString CAMERA_MODE = QStringLiteral("camera_mode");
    static inline const QString STICKER_MODE = QStringLiteral("sticker_mode");
    static constexpr int IPHONE_ROTATION = 90;
    static constexpr int ANDROID_ROTATION = -90;
    static constexpr QSize CAPTURE_SIZE{480, 480};
    static constexpr int SHUTTER_MS = 300;
    static constexpr int HINT_MS = 3000;
    static constexpr int HINT_FADE_MS = 500;
    static constexpr int DOUBLE_TAP_MS = 300;
    static constexpr qreal STICKER_SCALE = 0.4;
    static constexpr qreal DIMMED = 0.5;
    // The strip along the bottom, its sticker tiles, and the bin just above its right end.
    static constexpr qreal STRIP_HEIGHT = 168;
    static constexpr qreal TILE = 132;
    static constexpr qreal TILE_GAP = 16;
    static constexpr qreal BIN_INSET_X = 84;
    static constexpr qreal BIN_ABOVE_STRIP = 96;
    // The e-mail's photo file: IMG_PREFIX, three digits of the clock, ".jpg".
    static inline const QString IMG_PREFIX = QStringLiteral("img/kelpo_");
    static constexpr int STORE_DELAY_MS = 100;
    static inline const QString LOGO = QStringLiteral("PibLogo");

    struct Services {
        GlobalObject& global;
        Clock& clock;
        Cameras& cameras;
        FileArea bundle;
        QSize screen{640, 960};
        // The e-mail's requests; nullptr: a client of the screen's own.
        Http* http = nullptr;
        // The device's gallery; nullptr: none, which accepts nothing.
        Gallery* gallery = nullptr;
        // The window's stage: the photo is exported at its screen's pixels; nullptr: at the
        // screen's size above.
        const Stage* stage = nullptr;
        // Asked before the e-mail form opens (nullptr: it never does).
        GrownUpsGate* gate = nullptr;
    };
    explicit ScreenPhoto(Services services, QObject* parent = nullptr);
    ~ScreenPhoto() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void init() override;
    void clean_up() override;
    QUrl view() const override;

    // Input from the view. Points are in the photo area's (the screen's) coordinates; ui is the
    // name of the control above the photo area that the pointer is on, or "" when none.
    Q_INVOKABLE void photo_area_tapped();
    Q_INVOKABLE void sticker_list_clicked(int num);
    Q_INVOKABLE void photo_press(qreal x, qreal y, const QString& ui);
    Q_INVOKABLE void photo_move(qreal x, qreal y);
    Q_INVOKABLE void photo_release(qreal x, qreal y, const QString& ui, bool still_present);
    Q_INVOKABLE void photo_hover(qreal x, qreal y, bool present);
    // Two-finger gestures over the photo area: scale factor and turn in degrees since the last.
    Q_INVOKABLE void pinch(qreal scale, qreal degrees);
    // For the screenshot tour: the photo taken and three stickers placed, one of them framed.
    Q_INVOKABLE void tour_stickers();
    // For the tour: the share options open; the photo saved to the gallery (its notice); the
    // e-mail form open on the photo, filled in; the same form after a failed send.
    Q_INVOKABLE void tour_options();
    Q_INVOKABLE void tour_saved();
    Q_INVOKABLE void tour_email();
    Q_INVOKABLE void tour_email_failed();

    // What the photo area shows, as data, and drawn turned by turn degrees clockwise (W × H or
    // H × W, the stickers cut at the edges).
    PhotoScene scene() const;
    QImage render(int turn = 0) const;
    // The turn that makes this photo upright, from the camera's turn and the hold at capture.
    int export_turn() const;
    // The upright exported photo's size in pixels: the screen's.
    QSize export_size() const;

    RadioButton* photo_btn() { return &photo_btn_; }
    RadioButton* sticker_btn() { return &sticker_btn_; }
    RadioButton* email_btn() { return &email_btn_; }
    qreal tabs_opacity() const { return tabs_opacity_; }
    BasicButton* back_btn() { return &back_btn_; }
    BasicButton* flip_btn() { return &flip_btn_; }
    BasicButton* switch_btn() { return &switch_btn_; }
    BasicButton* undo_btn() { return &undo_btn_; }
    BoothPart* flip_shown() { return &flip_shown_; }
    BoothPart* switch_shown() { return &switch_shown_; }
    BoothPart* strip_shown() { return &strip_shown_; }
    BoothPart* shutter() { return &shutter_; }
    BoothPart* loading_box() { return &loading_box_; }
    NodeContainer* photo_holder() { return &photo_holder_; }
    CameraSurface* preview() const { return preview_.get(); }
    const QImage& photo() const { return photo_; }
    const QList<StripSticker*>& sticker_vector() const { return sticker_vector_; }
    QList<QObject*> sticker_objects() const;
    IOSScrollArea* scrollbar_mc() { return &scrollbar_mc_; }
    ScrollItem* sticker_mc() { return &sticker_mc_; }
    DoubleTapHint* double_tap_mc() { return &double_tap_mc_; }
    PlacedClip* bin_mc() { return &bin_mc_; }
    FreeTransformManager* fts() { return &fts_; }
    TransformUndo* undo() { return &undo_; }
    SimpleMessageBox* msg_box() { return &msg_box_; }
    ConfirmMessageBox* confirm_box() { return &confirm_box_; }
    PhotoOptions* option_box() { return &option_box_; }
    EmailWindow* email_box() { return &email_box_; }
    LoadingSpin* loading_arrow() { return &loading_arrow_; }
    const QString& img_path() const { return img_path_; }
    const QString& current_mode() const { return current_mode_; }
    int camera_rotation() const { return camera_rotation_; }
    int camera_num() const { return camera_num_; }
    DeviceOrientation photo_orientation() const { return photo_orientation_; }
    qint64 click_time() const { return click_time_; }
    Camera* camera() const { return camera_.get(); }
    int screen_width() const { return services_.screen.width(); }
    int screen_height() const { return services_.screen.height(); }
    // The stickers placed on the photo, bottom to top.
    QList<TransformSprite*> placed_stickers() const;

signals:
    void mode_changed();
    void preview_changed();
    void photo_changed();
    void stickers_changed();

private:
    struct Message {
        QString title;
        QString text;
        QString cancel;
        QString ok;
    };

    void init_stickers();
    void setup_camera();
    void add_camera();
    void remove_preview();
    void empty_photo_area();
    void flip_clicked();
    void switch_clicked();
    void take_photo();
    void setup_stickers();
    void enable_stickers();
    void disable_stickers();
    // A new StickerMC<num> at 0.4 in the middle of the screen, on top; nullptr when there is none.
    TransformSprite* place_sticker(int num);
    void photo_tab_clicked();
    void sticker_tab_clicked();
    void email_tab_clicked();
    void back_clicked_here();

    // The share step.
    void show_options();
    void close_options();
    void hook_options();
    void show_loading(bool on);
    void show_notice(const Message& notice);
    QImage export_image() const;
    void save_image();
    void gallery_done(bool added);
    // Behind the gate: the e-mail form's steps (online), or the no-connection question.
    void email_image();
    void email_image_now();
    void ask_connection();
    void setup_email();
    void store_img();
    void img_encoded();
    void file_completed();
    void store_failed(const QString& error);
    void email_cancelled();
    void email_sent();
    void release_export();
    void ask_retake();
    void set_mode(const QString& mode);
    void set_tabs(bool on);
    void hook(QList<QMetaObject::Connection>& hooks, BasicButton* button, void (ScreenPhoto::*handler)());
    static void unhook(QList<QMetaObject::Connection>& hooks);

    Services services_;
    StickerLibrary library_;
    RadioButton photo_btn_;
    RadioButton sticker_btn_;
    RadioButton email_btn_;
    qreal tabs_opacity_ = 1;
    BasicButton back_btn_;
    BasicButton flip_btn_;
    BasicButton switch_btn_;
    BasicButton undo_btn_;
    BoothPart flip_shown_;
    BoothPart switch_shown_;
    BoothPart strip_shown_;
    BoothPart shutter_;
    BoothPart loading_box_;
    NodeContainer photo_holder_{QStringLiteral("photo_holder")};
    std::unique_ptr<CameraSurface> preview_;
    QImage photo_;
    ScrollItem sticker_mc_;
    IOSScrollArea scrollbar_mc_;
    QList<StripSticker*> sticker_vector_;
    DoubleTapHint double_tap_mc_;
    PlacedClip bin_mc_;
    PointerStage stage_;
    FreeTransformManager fts_;
    TransformUndo undo_;
    SimpleMessageBox msg_box_;
    ConfirmMessageBox confirm_box_;
    PhotoOptions option_box_;
    std::unique_ptr<Http> own_http_;
    NoGallery no_gallery_;
    EmailWindow email_box_;
    LoadingSpin loading_arrow_;
    std::unique_ptr<Camera> camera_;

    QString current_mode_;
    int camera_rotation_ = IPHONE_ROTATION;
    int camera_num_ = 0;
    DeviceOrientation photo_orientation_ = DeviceOrientation::Unknown;
    qint64 click_time_ = 0;
    bool photo_taps_ = false;
    bool strip_taps_ = false;
    Handle shutter_off_;

    Message retake_, no_camera_, no_connection_, email_sent_, saved_success_, saved_failed_;

    QList<QMetaObject::Connection> tab_hooks_;
    QList<QMetaObject::Connection> back_hook_;
    QList<QMetaObject::Connection> camera_hooks_; // flip and switch
    QList<QMetaObject::Connection> box_hooks_;
    QList<QMetaObject::Connection> confirm_hooks_;
    QList<QMetaObject::Connection> undo_hooks_;
    QList<QMetaObject::Connection> option_hooks_;
    QList<QMetaObject::Connection> form_hooks_;

    QString img_path_;
    Handle store_later_;
    std::unique_ptr<GalleryWriter> writer_;
    std::unique_ptr<JpegEncoder> encoder_;
    std::unique_ptr<PhotoFileWrite> file_write_;
};
