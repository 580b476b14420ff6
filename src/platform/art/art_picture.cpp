#include "platform/art/art_picture.h"

#include "platform/picture_node.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QLineF>
#include <QPromise>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>
#include <QtQml>
#include <optional>

// One decode on a pool thread; a frame that cannot go on without it waits for it.
struct ArtJob {
    explicit ArtJob(ArtRequest r) : request(std::move(r)), future(promise.future()) {}

    void run()
    {
        promise.start();
        promise.addResult(load_art(request));
        promise.finish();
    }
    ArtResult wait()
    {
        future.waitForFinished();
        return future.result();
    }

    const ArtRequest request;
    QPromise<ArtResult> promise;
    QFuture<ArtResult> future;
};

namespace {

// Decoded pictures by bundle, name and pixel size, the most recently used last; UI thread only.
// A handful, and no more than a few full-screen ones: the screens' pictures come back when
// switched to, and memory stays bounded.
constexpr int CACHED_PICTURES = 12;
constexpr qsizetype CACHED_BYTES = 8 * 1024 * 1024;

struct Cached {
    QString key;
    QImage image;
};

QList<Cached>& cache()
{
    static QList<Cached> pictures;
    return pictures;
}

// The 1× size of each picture decoded so far, so that a cached size can be found without a decode.
QHash<QString, QSizeF>& designs()
{
    static QHash<QString, QSizeF> sizes;
    return sizes;
}

QString picture_key(const FileArea& bundle, const QString& name)
{
    return bundle.root() + u'/' + name;
}

QString cache_key(const FileArea& bundle, const QString& name, QSize size)
{
    return picture_key(bundle, name) + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
}

QImage cached(const QString& key)
{
    QList<Cached>& pictures = cache();
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        if (pictures.at(i).key == key) {
            pictures.move(i, pictures.size() - 1);
            return pictures.constLast().image;
        }
    }
    return {};
}

void keep(const QString& key, const QImage& image)
{
    if (!cached(key).isNull())
        return;
    QList<Cached>& pictures = cache();
    pictures.append({key, image});
    const auto bytes = [&pictures] {
        qsizetype sum = 0;
        for (const Cached& c : pictures)
            sum += c.image.sizeInBytes();
        return sum;
    };
    while (pictures.size() > CACHED_PICTURES || (pictures.size() > 1 && bytes() > CACHED_BYTES))
        pictures.removeFirst();
}

std::optional<FileArea>& bundle_setting()
{
    static std::optional<FileArea> bundle;
    return bundle;
}

const FileArea& bundle()
{
    std::optional<FileArea>& bundle = bundle_setting();
    if (!bundle)
        bundle.emplace(default_bundle_dir(QCoreApplication::applicationDirPath()), false);
    return *bundle;
}

ArtFit art_fit(ArtPicture::FillMode mode)
{
    switch (mode) {
    case ArtPicture::Stretch:
        return ArtFit::Stretch;
    case ArtPicture::Cover:
        return ArtFit::Cover;
    case ArtPicture::Fit:
        break;
    }
    return ArtFit::Fit;
}

} // namespace

ArtPicture::ArtPicture(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    connect(this, &QQuickItem::scaleChanged, this, [this] { request(); });
}

ArtPicture::~ArtPicture() = default;

void ArtPicture::set_name(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    emit name_changed();
    request();
}

void ArtPicture::set_fill_mode(FillMode mode)
{
    if (mode == fill_mode_)
        return;
    fill_mode_ = mode;
    emit fill_mode_changed();
    request();
    update();
}

void ArtPicture::set_alignment(Qt::Alignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    emit alignment_changed();
    update();
}

void ArtPicture::set_bundle(const FileArea& area)
{
    bundle_setting() = area;
}

void ArtPicture::register_type()
{
    static const bool once = [] {
        qmlRegisterType<ArtPicture>("PibPictures", 1, 0, "ArtPicture");
        return true;
    }();
    Q_UNUSED(once);
}

int ArtPicture::cached_pictures()
{
    return int(cache().size());
}

void ArtPicture::componentComplete()
{
    QQuickItem::componentComplete();
    follow_ancestors();
    request();
}

void ArtPicture::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry)
{
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) {
        request();
        update();
    }
}

void ArtPicture::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (!isComponentComplete())
        return;
    if (change == ItemParentHasChanged)
        follow_ancestors();
    if (change == ItemParentHasChanged || change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged ||
        change == ItemVisibleHasChanged)
        request();
}

// Every ancestor's scale counts; the stage's follows the window's size.
void ArtPicture::follow_ancestors()
{
    for (const QMetaObject::Connection& c : std::as_const(ancestors_))
        disconnect(c);
    ancestors_.clear();
    for (QQuickItem* up = parentItem(); up; up = up->parentItem()) {
        ancestors_.append(connect(up, &QQuickItem::scaleChanged, this, [this] { request(); }));
        ancestors_.append(connect(up, &QQuickItem::parentChanged, this, [this] {
            follow_ancestors();
            request();
        }));
    }
}

QSizeF ArtPicture::device_box() const
{
    const QPointF origin = mapToScene(QPointF(0, 0));
    const qreal sx = QLineF(origin, mapToScene(QPointF(1, 0))).length();
    const qreal sy = QLineF(origin, mapToScene(QPointF(0, 1))).length();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
    return QSizeF(width() * sx * ratio, height() * sy * ratio);
}

ArtPicture::Want ArtPicture::current_want() const
{
    const QSizeF box = device_box();
    return {name_, QSize(qRound(box.width()), qRound(box.height())), fill_mode_};
}

void ArtPicture::request(bool force)
{
    // A hidden picture waits until it is shown (the stage behind a landscape screen).
    if (!isComponentComplete() || !window() || !isVisible())
        return;
    const Want want = current_want();
    if (!force && want == asked_)
        return;
    asked_ = want;
    if (want.name.isEmpty()) {
        job_.reset();
        show({});
        return;
    }
    if (want.box.isEmpty())
        return;
    // A size decoded before comes from the cache.
    const QSizeF design = designs().value(picture_key(bundle(), want.name));
    if (!design.isEmpty()) {
        const QImage hit = cached(cache_key(bundle(), want.name, art_pixel_size(design, want.box, art_fit(want.fill))));
        if (!hit.isNull()) {
            job_.reset();
            show({want.name, hit, design});
            return;
        }
    }
    // One decode of a picture at a time: the one under way asks again for the size wanted then.
    if (job_ && job_->request.name == want.name)
        return;
    start(want);
}

void ArtPicture::start(const Want& want)
{
    auto job = std::make_shared<ArtJob>(ArtRequest{bundle(), want.name, QSizeF(want.box), art_fit(want.fill)});
    auto* watcher = new QFutureWatcher<ArtResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job, want] {
        watcher->deleteLater();
        finished(job);
        if (!job_ && !(asked_ == want))
            request(true);
    });
    watcher->setFuture(job->future);
    job_ = job;
    QThreadPool::globalInstance()->start([job] { job->run(); });
    if (want.name != shown_.name)
        update(); // the next frame waits for it
}

void ArtPicture::finished(const std::shared_ptr<ArtJob>& job)
{
    if (job->future.resultCount() == 0)
        return;
    const ArtResult result = job->future.result();
    if (!result.image.isNull()) {
        designs().insert(picture_key(job->request.bundle, result.name), result.design);
        keep(cache_key(job->request.bundle, result.name, result.image.size()), result.image);
    }
    if (job != job_) {
        announce();
        return;
    }
    job_.reset();
    show(result);
}

void ArtPicture::show(const ArtResult& result)
{
    if (result.image.cacheKey() != shown_.image.cacheKey() || result.name != shown_.name) {
        shown_ = result;
        update();
    }
    announce();
}

// shown_changed on the UI thread, also for a picture a frame took while waiting.
void ArtPicture::announce()
{
    if (shown_.image.cacheKey() == announced_key_)
        return;
    announced_key_ = shown_.image.cacheKey();
    emit shown_changed();
}

QSGNode* ArtPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // Nothing of this name shown yet: the frame waits for the decode rather than go out without
    // the picture, or with the one named before.
    if (job_ && (shown_.image.isNull() || shown_.name != job_->request.name))
        shown_ = job_->wait();
    const QImage& picture = shown_.image;
    QSGImageNode* node = picture_node(*this, old, picture, shown_key_);
    if (!node)
        return nullptr;
    const ArtPlacement place = place_art(shown_.design, size(), art_fit(fill_mode_), alignment_);
    const QSizeF pixels(picture.size());
    node->setRect(place.rect);
    node->setSourceRect(QRectF(place.source.x() * pixels.width(), place.source.y() * pixels.height(),
                               place.source.width() * pixels.width(), place.source.height() * pixels.height()));
    return node;
}
