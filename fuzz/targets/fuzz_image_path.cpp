// The picture cache's path for an address: a relative path of exactly a folder and a file
// name, never absolute, never "." or "..", no separator or control character inside a part;
// stored under it, the picture lands inside the storage folder and nowhere else.
#include "core/images/image_cache.h"
#include "fuzz_support.h"
#include "platform/file_area.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const QString root = fuzz::scratch_dir(QStringLiteral("image-path"));
    static const QString storage_root = [] {
        QDir().mkpath(root + QStringLiteral("/storage"));
        fuzz::put_file(root + QStringLiteral("/img/outside.png"), "outside");
        return root + QStringLiteral("/storage");
    }();
    static const FileArea storage(storage_root, true);
    static const QMap<QString, QByteArray> outside = [] {
        QMap<QString, QByteArray> all = fuzz::snapshot(root);
        all.remove(QStringLiteral("storage/"));
        return all;
    }();

    const QString address = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString relative = cache_path_for(address);
    is_download_address(QUrl(address));
    if (relative.isEmpty())
        return 0;

    FUZZ_CHECK(FileArea::is_safe_relative(relative), address + QStringLiteral(" -> ") + relative);
    const QStringList parts = relative.split(u'/');
    FUZZ_CHECK(parts.size() == 2, address + QStringLiteral(" -> ") + relative);
    for (const QString& part : parts) {
        FUZZ_CHECK(!part.isEmpty() && part != u"." && part != u"..", relative);
        for (const QChar c : part)
            FUZZ_CHECK(c != u'\\' && c.unicode() >= 0x20 && c.unicode() != 0x7f, relative);
    }
    const QString path = storage.path(relative);
    FUZZ_CHECK(path == storage_root + u'/' + relative && QDir::cleanPath(path) == path, path);
    FUZZ_CHECK(cache_path_for(address) == relative);

    // Stored under that path, the bytes are there and nothing outside the storage changed.
    if (storage.write(relative, "picture")) {
        QByteArray back;
        FUZZ_CHECK(storage.read(relative, &back) && back == "picture", relative);
    }
    QMap<QString, QByteArray> now = fuzz::snapshot(root);
    now.removeIf([](const auto& entry) { return entry.key().startsWith(u"storage/"); });
    FUZZ_CHECK(now == outside, QStringLiteral("written outside the storage folder for: ") + address);
    fuzz::empty_dir(storage_root);
    return 0;
}
