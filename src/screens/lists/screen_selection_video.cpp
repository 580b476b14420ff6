#include "screens/lists/screen_selection_video.h"

#include "core/video_link.h"

#include "core/catalogue/catalogue.h"
#include "core/global_object.h"
#include "core/names/spoken_names.h"
#include "core/screen_constants.h"
#include "core/sound/sound_control.h"

namespace {
CatalogueList::Params video_params()
{
    CatalogueList::Params p;
    p.slug = ScreenConstants::SCREEN_SELECTION_VIDEO;
    p.catalogue_en = QStringLiteral("xml/en-vod.xml");
    p.catalogue_cy = QStringLiteral("xml/cy-vod.xml");
    p.holder_kind = QStringLiteral("VideoHolder");
    p.container_name = QStringLiteral("video_holder_mc");
    p.holder_row = QStringLiteral("show");
    p.entry_row = QStringLiteral("video");
    p.description_field = QStringLiteral("video_desc");
    p.name_field = SpokenNames::VIDEO_FIELD;
    p.title_height = ScreenSelectionVideo::TITLE_HEIGHT;
    p.entry_step = ScreenSelectionVideo::ENTRY_STEP;
    p.entry_top = ScreenSelectionVideo::ENTRY_TOP;
    p.open_step = ScreenSelectionVideo::ENTRY_STEP;
    p.open_extra = 0;
    p.padding = ScreenSelectionVideo::PADDING;
    p.rule = CatalogueList::ScrollRule::MoreThanThreeEntries;
    p.default_thumbnail = CheckIMGUpdate::VIDEO_FALLBACK;
    p.hide_whole_entry = true;
    p.spinners = true;
    return p;
}
} // namespace

ScreenSelectionVideo::ScreenSelectionVideo(Services services, QObject* parent)
    : CatalogueList(video_params(), services, parent), loading_arrow_(services.clock, this)
{
}

QUrl ScreenSelectionVideo::view() const
{
    return QUrl(QStringLiteral("qrc:/pib/screens/lists/VideoListView.qml"));
}

QString ScreenSelectionVideo::link_for(const QDomElement& video, const QString& platform)
{
    return Catalogue::field(video, platform == GlobalObject::IOS ? QStringLiteral("video_link")
                                                                 : QStringLiteral("video_link_android"));
}

void ScreenSelectionVideo::show_video_loader(bool show)
{
    if (show)
        loading_arrow_.init();
    else
        loading_arrow_.clean_up();
    if (show == video_loader_)
        return;
    video_loader_ = show;
    emit video_loader_changed();
}

void ScreenSelectionVideo::init()
{
    show_video_loader(true);
    internet_found_ = services_.global.connection()->available();
    emit internet_found_changed();
    open_list(true);
    show_video_loader(false);
}

QString ScreenSelectionVideo::title_text(const QDomElement& show) const
{
    return Catalogue::attribute(show, QStringLiteral("name"));
}

void ScreenSelectionVideo::build_entry(ListEntry& entry, const QDomElement& video)
{
    entry.set_texts(description(video),
                    Catalogue::field(video, QStringLiteral("video_img")));
    entry.link = link_for(video, services_.global.platform());
    entry.img_holder()->set_video_url(entry.link);
}

void ScreenSelectionVideo::hook_entry(ListEntry& entry)
{
    entry.actions << connect(&entry, &ListEntry::tapped, this, [this, e = &entry] { video_tapped(e); });
}

bool ScreenSelectionVideo::grey_picture(const ListEntry& entry, bool decoded) const
{
    return !internet_found_ && is_stream_link(entry.link) && decoded;
}

void ScreenSelectionVideo::video_tapped(ListEntry* entry)
{
    if (!tap_counts() || say_name_first(*entry))
        return;
    SoundControl::random_noise();
    unhook_list();
    services_.global.video_link = entry->link;
    request_screen(ScreenConstants::SCREEN_VIDEO);
}
