#pragma once

#include "controls/basic_button.h"
#include "controls/scroll/ios_scroll_area.h"
#include "controls/scroll/scroll_item.h"
#include "core/catalogue/check_xml_update.h"
#include "core/images/check_img_update.h"
#include "platform/handle.h"
#include "platform/stage.h"
#include "screens/lists/list_parts.h"
#include "shell/screen.h"

#include <QDomDocument>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

class Clock;
class GlobalObject;
class GrownUpsGate;
class SpokenNames;
class Http;
struct Files;

// The collapsible catalogue list shared by the video, game and story lists: holders with a
// title bar that opens and closes them, entries with a description, a thumbnail and an
// action; stacked in a touch scroll area; thumbnails loaded one at a time. A screen gives its
// Params and builds its entries and actions.
class CatalogueList : public Screen {
    Q_OBJECT
    Q_PROPERTY(IOSScrollArea* scrollbar_mc READ scrollbar_mc CONSTANT)
    Q_PROPERTY(ScrollItem* holder_mc READ holder_mc CONSTANT)
    Q_PROPERTY(bool scrollbar_visible READ scrollbar_visible NOTIFY scrollbar_visible_changed)
    Q_PROPERTY(QList<QObject*> holders READ holder_objects NOTIFY holders_changed)
    Q_PROPERTY(BasicButton* back_btn READ back_btn CONSTANT)
    Q_PROPERTY(BasicButton* pib_logo READ pib_logo CONSTANT)
    Q_PROPERTY(qreal back_btn_x READ back_btn_x NOTIFY back_btn_x_changed)
    // Counts the stackings: the view reads the holders' places and entries' states again on each.
    Q_PROPERTY(int stack_revision READ stack_revision NOTIFY restacked)

public:
    static constexpr qreal STAGE_WIDTH = Stage::SHORT_SIDE;
    // The scroll window and the list container's place in the screen's layout.
    static constexpr QRectF SCROLL_WINDOW{0, 150, 640, 810};
    static constexpr QRectF CONTAINER{20, 150, 600, 0};
    static constexpr QSize IMG_SIZE = Catalogue::THUMBNAIL_SIZE;
    static constexpr int THUMBNAIL_PAUSE_MS = 100;

    struct Services {
        GlobalObject& global;
        const Files& files;
        Http& http;
        Clock& clock;
        // Asked before a link out (nullptr: links out stay shut).
        GrownUpsGate* gate = nullptr;
        // Says an entry's name at its first tap (nullptr: one tap acts).
        SpokenNames* names = nullptr;
    };

    enum class ScrollRule {
        MoreThanThreeEntries, // more than 3 entries in the whole list
        TallerThanWindow,     // stacked height greater than the scroll area's h
    };

    struct Params {
        QString slug;
        QString catalogue_en;   // "xml/en-vod.xml"
        QString catalogue_cy;
        QString holder_kind;    // "VideoHolder"
        QString container_name; // "video_holder_mc"
        QString holder_row;     // "show"
        QString entry_row;      // "video"; empty: the holder is its own only entry
        QString description_field; // "video_desc": an entry's lbl_1
        QString name_field;        // "video_title": what a first tap on an entry says
        qreal title_height = 72;
        // Entry j sits at entry_step * j + entry_top within its holder.
        qreal entry_step = 0;
        qreal entry_top = 0;
        // Open height when built: open_step * n + open_extra. With holder_height set instead,
        // the holder's own height (and no info_height): holder_height until its view reports
        // the height with its texts filled in.
        qreal open_step = 0;
        qreal open_extra = 0;
        qreal holder_height = 0;
        qreal padding = 0;
        ScrollRule rule = ScrollRule::TallerThanWindow;
        QString default_thumbnail;
        // Closing hides entries whole (else only their parts: lbl_1, lbl_bg, img_holder, download_btn).
        bool hide_whole_entry = false;
        bool spinners = false;
    };

    CatalogueList(Params params, Services services, QObject* parent = nullptr);
    ~CatalogueList() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void clean_up() override;

    const Params& params() const { return params_; }
    IOSScrollArea* scrollbar_mc() { return &scrollbar_mc_; }
    ScrollItem* holder_mc() { return &holder_mc_; }
    bool scrollbar_visible() const { return scrollbar_visible_; }
    const QList<ListHolder*>& holders() const { return holders_; }
    QList<QObject*> holder_objects() const;
    const QList<ListEntry*>& entries() const { return entries_; }
    BasicButton* back_btn() { return &back_btn_; }
    BasicButton* pib_logo() { return &pib_logo_; }
    qreal back_btn_x() const { return back_btn_x_; }
    int stack_revision() const { return stack_revision_; }
    const QDomDocument& catalogue() const { return catalogue_; }
    // Index of the next thumbnail of the chain.
    int thumbnail_index() const { return thumbnail_index_; }

    // The holder's title tap: toggles it when the tap counts, then stacks again.
    void title_tapped(ListHolder* holder);
    // seperate_holders: each holder at the running height, then the scrolling rule.
    void seperate_holders();
    bool scroll_rule_holds() const;

signals:
    void scrollbar_visible_changed();
    void holders_changed();
    void back_btn_x_changed();
    void restacked();

protected:
    // The opening steps: read the catalogue, place and hook the back controls, then build
    // the list unless the screen's quick mode takes over.
    void open_list(bool build);
    void build_list();
    // Where the list's catalogue comes from: the quick local read of the language's file.
    virtual QDomDocument read_catalogue(const QString& address);

    // Screen parts.
    virtual QString title_text(const QDomElement& holder_row) const = 0;
    // An entry's description (lbl_1) as its catalogue row gives it.
    QString description(const QDomElement& row) const;
    // Fills a new entry from its catalogue row (texts, link, button); the list then hooks it.
    virtual void build_entry(ListEntry& entry, const QDomElement& row) = 0;
    // Connects the entry's actions into entry.actions.
    virtual void hook_entry(ListEntry& entry) = 0;
    // Whether img_holder shows the entry's picture grey (decoded: the picture is there).
    virtual bool grey_picture(const ListEntry& entry, bool decoded) const;

    // Unhooks every title bar and every entry action, so nothing in the list reacts.
    void unhook_list();
    bool tap_counts() const { return scrollbar_mc_.valid_click(); }
    // The first tap on an entry says its name: true while the list waits for the second.
    bool say_name_first(ListEntry& entry);
    void close_entry(ListEntry& entry);
    void open_entry(ListEntry& entry);

    Services services_;
    QDomDocument texts_;

private:
    void go_home();
    void load_next_thumbnail();
    void on_img_ready();
    void set_scrollbar_visible(bool visible);
    // An open holder of its own height takes the height its view reports, and the stack follows.
    void own_height_changed(ListHolder* holder);

    Params params_;
    IOSScrollArea scrollbar_mc_;
    ScrollItem holder_mc_;
    BasicButton back_btn_;
    BasicButton pib_logo_;
    qreal back_btn_x_ = 0;
    bool scrollbar_visible_ = false;
    int stack_revision_ = 0;
    // While the new holders go to the view, which reports their heights: one stacking after.
    bool handing_over_ = false;
    CheckXMLUpdate xml_loader_;
    CheckIMGUpdate img_loader_;
    QDomDocument catalogue_;
    QList<ListHolder*> holders_;
    QList<ListEntry*> entries_;
    QList<QMetaObject::Connection> back_actions_;
    QList<QMetaObject::Connection> title_actions_;
    QList<QMetaObject::Connection> height_reports_;
    QMetaObject::Connection img_ready_;
    int thumbnail_index_ = 0;
    bool waiting_for_img_ = false;
    Handle thumbnail_pause_;
};
