#pragma once

#include "controls/loading_spin.h"
#include "screens/lists/catalogue_list.h"

// The video list (screen_selection_video): the current language's videos grouped by show; a
// tap on a thumbnail plays that video in the video screen. Offline, the thumbnails of
// streamed videos are grey.
class ScreenSelectionVideo : public CatalogueList {
    Q_OBJECT
    Q_PROPERTY(ScrollItem* video_holder_mc READ holder_mc CONSTANT)
    Q_PROPERTY(bool video_loader READ video_loader NOTIFY video_loader_changed)
    Q_PROPERTY(LoadingSpin* loading_arrow READ loading_arrow CONSTANT)
    Q_PROPERTY(bool internet_found READ internet_found NOTIFY internet_found_changed)

public:
    static constexpr qreal ENTRY_STEP = 230;
    static constexpr qreal ENTRY_TOP = 100;
    static constexpr qreal PADDING = 130;
    static constexpr qreal TITLE_HEIGHT = 72;

    explicit ScreenSelectionVideo(Services services, QObject* parent = nullptr);

    void init() override;
    QUrl view() const override;

    bool video_loader() const { return video_loader_; }
    LoadingSpin* loading_arrow() { return &loading_arrow_; }
    bool internet_found() const { return internet_found_; }

    // video_link on ios, video_link_android on any other platform.
    static QString link_for(const QDomElement& video, const QString& platform);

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
    void show_video_loader(bool show);

    LoadingSpin loading_arrow_;
    bool video_loader_ = false;
    bool internet_found_ = false;
};
