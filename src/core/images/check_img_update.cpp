/*
 * Fetches pictures for the app through a cache on disk, looking in storage first and then in the
 * bundle. One class walks the whole path by itself and ends in a fallback picture; the other
 * leaves the steps to its caller and answers each download or load with complete or close. Both
 * download through a handle, then check and store the bytes on a worker, and the result returns to
 * the object's own callback. A generation counter ties each result to the request that began it,
 * so a late one is dropped without a signal.
 */
#include "core/images/check_img_update.h"

#include "core/catalogue/catalogue.h"
#include "core/check_connection.h"
#include "core/diagnostics.h"
#include "core/images/image_cache.h"
#include "platform/http.h"

// ---------------------------------------------------------------------------------------------
// CheckIMGUpdate

CheckIMGUpdate::CheckIMGUpdate(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// Two steps are needed because a load has two stages: cancel ends a running download, while the
// new generation number makes the callback of a store already on the worker return without a
// signal. The worker itself is not stopped, so the picture may still reach the cache.
void CheckIMGUpdate::cleanUp()
{
    download_.cancel();
    ++generation_;
}

void CheckIMGUpdate::loadLatestIMG(const QString& address, const QString& fallback)
{
    download_.cancel();
    ++generation_;
    address_ = address;
    // An empty fallback would leave load_fallback without a file to look for, so the default takes
    // its place.
    fallback_ = fallback.isEmpty() ? DEFAULT_FALLBACK : fallback;
    cache_path_ = cache_path_for(address);

    // 1. An empty address, or one that names no safe cache path, goes to the fallback.
    if (address.isEmpty()) {
        load_fallback();
        return;
    }
    if (cache_path_.isEmpty()) {
        trace(QStringLiteral("[loadLatestIMG] no cache path for: ") + address);
        load_fallback();
        return;
    }

    // 2. A stored copy, or failing that the bundle's.
    const FileArea* local = services_.files.storage.exists(cache_path_) ? &services_.files.storage
                            : services_.files.bundle.exists(cache_path_) ? &services_.files.bundle
                                                                          : nullptr;
    // A local copy ends the search even when it does not decode: the fallback is shown then, and
    // no download is tried. Storage wins over the bundle, so a downloaded picture hides a bundled
    // one with the same path.
    if (local) {
        if (!deliver(*local, cache_path_))
            load_fallback();
        return;
    }

    // 3. Online only, one GET of the bytes.
    if (!services_.connection.available()) {
        load_fallback();
        return;
    }
    const QUrl url(address);
    if (!is_download_address(url)) {
        trace(QStringLiteral("[loadLatestIMG] not an http address: ") + address);
        load_fallback();
        return;
    }
    // Assigning the handle keeps the request within reach of cancel, which the next load or
    // cleanUp calls.
    download_ = services_.http.get(
        url, [this](const HttpResult& r) { on_downloaded(r); }, 0, services_.max_bytes);
}

void CheckIMGUpdate::on_downloaded(const HttpResult& result)
{
    if (!result.ok()) {
        trace(QStringLiteral("[loadLatestIMG] download error: %1 : %2").arg(address_, result.error));
        load_fallback();
        return;
    }
    // Checked, stored and read back on the worker, with copies of what it needs.
    struct Stored {
        QImage image;
        QStringList notes;
    };
    // The number is copied, not raised, because loadLatestIMG already raised it for this load. If
    // that load was number 5 and another starts during the store, the member becomes 6 and the
    // result for 5 is dropped.
    const int generation = generation_;
    // The first function runs on the worker and must not touch members, which a newer load may be
    // changing; it therefore captures values and no this. The second one may use members again.
    worker_.run(
        [storage = services_.files.storage, relative = cache_path_, address = address_, body = result.body] {
            Stored out;
            QString why;
            // Bytes that do not decode (a cut-off or foreign file) are never stored.
            if (decode_picture(body, &why).isNull()) {
                out.notes << QStringLiteral("[loadLatestIMG] not a picture: %1 : %2").arg(address, why);
                return out;
            }
            // 4. Stored atomically under the cache path (the folder is made as needed).
            QString error;
            // A failed write leaves the image null, which the callback turns into the fallback,
            // although the bytes themselves did decode.
            if (!storage.write(relative, body, &error)) {
                out.notes << QStringLiteral("[FileArea write] ") + error
                          << QStringLiteral("[save IMG Error]: %1 : not written to the storage directory").arg(relative);
                return out;
            }
            // 5. Delivered from the stored file; one that does not read back is not kept.
            QByteArray bytes;
            if (storage.read(relative, &bytes))
                out.image = decode_picture(bytes, &why);
            else
                why = QStringLiteral("unreadable");
            if (out.image.isNull()) {
                out.notes << QStringLiteral("[loadLatestIMG] cannot decode %1 : %2").arg(storage.path(relative), why);
                // Left in place, the bad file would be found by exists on the next load and lead
                // to the fallback again; once removed, a later load can download it anew.
                storage.remove(relative);
            }
            return out;
        },
        [this, generation](const Stored& stored) {
            if (generation != generation_)
                return;
            trace(stored.notes);
            if (stored.image.isNull()) {
                load_fallback();
                return;
            }
            response = stored.image;
            // cache_path_ still belongs to this picture, since a newer load would have changed the
            // generation and returned above.
            response_url = QUrl::fromLocalFile(services_.files.storage.path(cache_path_));
            emit img_ready();
        });
}

// Both result fields are set before the signal, so a slot can read them at once. On failure
// nothing is changed or emitted, which leaves the caller free to report in another way.
bool CheckIMGUpdate::deliver(const FileArea& area, const QString& relative)
{
    QByteArray bytes;
    QString why;
    QImage image;
    if (area.read(relative, &bytes))
        image = decode_picture(bytes, &why);
    else
        why = QStringLiteral("unreadable");
    if (image.isNull()) {
        trace(QStringLiteral("[loadLatestIMG] cannot decode %1 : %2").arg(area.path(relative), why));
        return false;
    }
    response = image;
    response_url = QUrl::fromLocalFile(area.path(relative));
    emit img_ready();
    return true;
}

// 6. The bundle's fallback picture; if even that does not decode, an empty picture.
void CheckIMGUpdate::load_fallback()
{
    // The fallback is read from the bundle only, never from storage. The signal is sent even when
    // no picture can be had, so a waiting view is not left hanging.
    trace(QStringLiteral("[load_fallback]: ") + fallback_);
    if (deliver(services_.files.bundle, fallback_))
        return;
    trace(QStringLiteral("[load_fallback] the fallback picture does not decode, delivering none: ") + fallback_);
    response = QImage();
    response_url = QUrl();
    emit img_ready();
}

// ---------------------------------------------------------------------------------------------
// FileControl

FileControl::FileControl(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// Tells only that a file is there, not that it decodes; getImg finds that out.
bool FileControl::fileExist(const QString& address) const
{
    const QString relative = cache_path_for(address);
    return !relative.isEmpty() && (services_.files.storage.exists(relative) || services_.files.bundle.exists(relative));
}

void FileControl::cleanUp()
{
    download_.cancel();
    ++generation_; // nor does a download being parsed
}

void FileControl::fileSave(const QString& address)
{
    download_.cancel();
    ++generation_;
    cache_path_ = cache_path_for(address);
    // The last three characters are compared as they stand, case included. "a/b.png" passes, while
    // "a/b.PNG", "a/b.jpeg" (giving "peg") and "a/b.png?v=2" (giving "v=2") are refused.
    file_type_ = address.right(3);
    if (file_type_ != u"jpg" && file_type_ != u"png" && file_type_ != u"xml") {
        trace(QStringLiteral("[fileSave] not a jpg, png or xml address, nothing downloaded: ") + address);
        emit close();
        return;
    }
    const QUrl url(address);
    if (cache_path_.isEmpty() || !is_download_address(url)) {
        trace(QStringLiteral("[fileSave] no safe cache path or not an http address: ") + address);
        emit close();
        return;
    }
    download_ = services_.http.get(
        url, [this](const HttpResult& r) { on_downloaded(r); }, 0, services_.max_bytes);
}

void FileControl::on_downloaded(const HttpResult& result)
{
    if (!result.ok()) {
        trace(QStringLiteral("download error: ") + result.error);
        emit close();
        return;
    }
    // Checked (an XML file parsed and re-serialised) and stored on the worker, with copies of
    // what it needs; the result comes back from the event loop.
    struct Stored {
        QString refused; // why the download is not taken
        bool written = false;
        QStringList notes;
    };
    // Raised once more here, so the store gets a number of its own; the callback compares against
    // this new value.
    const int generation = ++generation_;
    worker_.run(
        [storage = services_.files.storage, relative = cache_path_, xml = file_type_ == u"xml", body = result.body] {
            Stored out;
            QString why;
            QByteArray stored = body;
            if (xml) {
                const QDomDocument doc = Catalogue::parse(body, &why, &out.notes);
                // A document that did not parse and one that serialises to nothing both end as
                // empty bytes, so one test refuses them. What gets stored is the serialised text,
                // not the downloaded bytes.
                stored = doc.isNull() ? QByteArray() : Catalogue::serialise(doc);
                if (stored.isEmpty()) {
                    out.refused = QStringLiteral("not XML: ") + why;
                    return out;
                }
            } else if (decode_picture(body, &why).isNull()) {
                out.refused = QStringLiteral("not a picture: ") + why;
                return out;
            }
            QString error;
            out.written = storage.write(relative, stored, &error);
            if (!out.written)
                out.notes << QStringLiteral("[FileArea write] ") + error
                          << QStringLiteral("[fileSave] not written to the storage directory: ") + relative;
            return out;
        },
        [this, generation](const Stored& stored) {
            if (generation != generation_)
                return;
            trace(stored.notes);
            if (!stored.refused.isEmpty())
                trace(QStringLiteral("download error: ") + stored.refused);
            // A refused download never reaches the write, so written is still false and close
            // covers both cases.
            if (stored.written)
                emit complete();
            else
                emit close();
        });
}

void FileControl::getImg(const QString& address, bool decode)
{
    // Cleared first, so that after close no picture from an earlier call remains.
    response = QImage();
    response_size = QSize();
    response_url = QUrl();
    const QString relative = cache_path_for(address);
    const FileArea* area = relative.isEmpty()                              ? nullptr
                           : services_.files.storage.exists(relative) ? &services_.files.storage
                           : services_.files.bundle.exists(relative)  ? &services_.files.bundle
                                                                      : nullptr;
    QByteArray bytes;
    QString why = QStringLiteral("found nowhere");
    QImage image;
    QSize size;
    if (area && area->read(relative, &bytes)) {
        if (decode) {
            image = decode_picture(bytes, &why);
            if (!image.isNull())
                size = image.size();
        } else {
            size = picture_size(bytes, &why);
        }
    }
    // One test catches every failure: no file, a failed read or a refused picture all leave size
    // at its invalid default. Past this point area cannot be null, because size is filled only
    // after a successful read.
    if (size.isEmpty()) {
        trace(QStringLiteral("[getImg] %1 : %2").arg(address, why));
        emit close();
        return;
    }
    response = image;
    response_size = size;
    response_url = QUrl::fromLocalFile(area->path(relative));
    emit complete();
}
