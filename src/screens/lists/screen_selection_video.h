#pragma once

#include "controls/confirm_message_box.h"
#include "controls/loading_spin.h"
#include "controls/simple_message_box.h"
#include "screens/lists/catalogue_list.h"
#include "screens/lists/keep_mark.h"
#include "screens/lists/list_question.h"

#include <QHash>
#include <functional>

class KeptSongs;

// The video list (screen_selection_video): the current language's videos grouped by show; a
// tap on a thumbnail plays that video in the video screen. Offline, the thumbnails of
// streamed videos are grey, but for songs kept on the device. A streamed song with an MP4 form
// has a mark for keeping it (its progress shown while it comes); keeping past the budget asks to
// remove the oldest kept song, and removing one is for grown-ups.
class ScreenSelectionVideo : public CatalogueList {
    Q_OBJECT
    Q_PROPERTY(ScrollItem* video_holder_mc READ holder_mc CONSTANT)
    Q_PROPERTY(bool video_loader READ video_loader NOTIFY video_loader_changed)
    Q_PROPERTY(LoadingSpin* loading_arrow READ loading_arrow CONSTANT)
    Q_PROPERTY(bool internet_found READ internet_found NOTIFY internet_found_changed)
    Q_PROPERTY(SimpleMessageBox* msg_box READ msg_box CONSTANT)
    Q_PROPERTY(ConfirmMessageBox* confirm_box READ confirm_box CONSTANT)

public:
    static constexpr qreal ENTRY_STEP = 230;
    static constexpr qreal ENTRY_TOP = 100;
    static constexpr qreal PADDING = 130;
    static constexpr qreal TITLE_HEIGHT = 72;

    struct Services {
        // Its gate stands before removing a kept song (none: kept songs stay).
        CatalogueList::Services list;
        // The songs kept for offline play; nullptr: no marks.
        KeptSongs* kept = nullptr;
    };
    explicit ScreenSelectionVideo(Services services, QObject* parent = nullptr);
    explicit ScreenSelectionVideo(CatalogueList::Services list, QObject* parent = nullptr);
    ~ScreenSelectionVideo() override;

    void setup_text(const QDomDocument& texts, const QString& language) override;
    void init() override;
    void clean_up() override;
    QUrl view() const override;

    bool video_loader() const { return video_loader_; }
    LoadingSpin* loading_arrow() { return &loading_arrow_; }
    bool internet_found() const { return internet_found_; }
    SimpleMessageBox* msg_box() { return &msg_box_; }
    ConfirmMessageBox* confirm_box() { return &confirm_box_; }

    // video_link on ios, video_link_android on any other platform.
    static QString link_for(const QDomElement& video, const QString& platform);
    // The keep mark of an entry, or nullptr.
    static KeepMark* keep_mark(const ListEntry* entry);

    // Screenshot tour poses: the second show in view, its first song kept on the device and its
    // second on the way; the same with the question a full budget asks.
    Q_INVOKABLE void tour_keeping();
    Q_INVOKABLE void tour_full();

signals:
    void video_loader_changed();
    void internet_found_changed();

protected:
    QString title_text(const QDomElement& show) const override;
    void build_entry(ListEntry& entry, const QDomElement& video) override;
    void hook_entry(ListEntry& entry) override;
    bool grey_picture(const ListEntry& entry, bool decoded) const override;

private:
    void video_tapped(ListEntry* entry);
    void keep_tapped(KeepMark* mark);
    void show_video_loader(bool show);
    void show_kept(const QString& address);
    void ask_room(const QString& address);
    void ask_remove(KeepMark* mark);
    void tell_too_big();
    // The title of a song of this list.
    QString title_of(const QString& address) const;

    KeptSongs* kept_;
    LoadingSpin loading_arrow_;
    bool video_loader_ = false;
    bool internet_found_ = false;
    SimpleMessageBox msg_box_;
    ConfirmMessageBox confirm_box_;
    ListQuestion question_;
    QMultiHash<QString, ListEntry*> by_address_;
    QList<QMetaObject::Connection> kept_hooks_;
    KeepMark::Names names_;
    QString room_title_, room_txt_, remove_title_, remove_txt_, remove_ok_, cancel_txt_;
    QString too_big_title_, too_big_txt_, too_big_ok_;
};
