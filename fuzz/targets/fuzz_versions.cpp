// The version list's catalogue names, as the start-up uses them: each row's name becomes the
// address kelpo_link + "xml/NAME.xml", the updater's relative path, a local read and, for a
// newer reply, a stored copy. Whatever a row names (filtered to plain names or not), nothing
// is read from or written to a place outside the storage and bundle folders; a plain name
// maps to exactly xml/NAME.xml in them.
#include "core/catalogue/catalogue.h"
#include "fuzz_support.h"
#include "updater_fixture.h"

#include <QDir>
#include <limits>

namespace {

// Catalogues beside and above the two folders, each with a version no real one has: a read
// that escaped would return one of them.
constexpr int SENTINEL = 777777;
const QStringList SENTINELS = {"outside.xml", "xml/outside.xml", "storage.xml", "bundle.xml"};

bool inside(const QString& path, const QString& root)
{
    return !path.isEmpty() && QDir::cleanPath(path) == path && path.startsWith(root + u'/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static UpdaterFixture f(QStringLiteral("versions"));
    static const QMap<QString, QByteArray> outside = [] {
        for (const QString& s : SENTINELS)
            fuzz::put_file(QDir::cleanPath(f.root + u'/' + s),
                           QStringLiteral("<games><timestamp>%1</timestamp></games>").arg(SENTINEL).toUtf8());
        QMap<QString, QByteArray> all = fuzz::snapshot(f.root);
        all.removeIf([](const auto& entry) { return entry.key().startsWith(u"storage/"); });
        return all;
    }();

    const QDomDocument versions = Catalogue::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QList<QDomElement> rows = Catalogue::rows(versions, QStringLiteral("version"));
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 16); ++i) {
        const QString name = Catalogue::attribute(rows[i], QStringLiteral("xml"));
        const QString address = f.address(QStringLiteral("xml/%1.xml").arg(name));
        const QString relative = f.updater.relative_path(address);

        const QString stored_at = f.files.storage.path(relative);
        const QString bundled_at = f.files.bundle.path(relative);
        FUZZ_CHECK(stored_at.isEmpty() || inside(stored_at, f.storage_root), name + QStringLiteral(" -> ") + stored_at);
        FUZZ_CHECK(bundled_at.isEmpty() || inside(bundled_at, f.bundle_root), name + QStringLiteral(" -> ") + bundled_at);
        if (Catalogue::is_plain_name(name)) {
            FUZZ_CHECK(relative == QStringLiteral("xml/%1.xml").arg(name), name + QStringLiteral(" -> ") + relative);
            FUZZ_CHECK(stored_at == QStringLiteral("%1/xml/%2.xml").arg(f.storage_root, name), stored_at);
        }

        const QDomDocument local = f.updater.quickLoadXML(address);
        FUZZ_CHECK(Catalogue::timestamp(local) != SENTINEL, QStringLiteral("read from outside for the name: ") + name);
        const int version = Catalogue::timestamp(local);
        if (version == std::numeric_limits<int>::max())
            continue;
        const QString root = Catalogue::root_for(name).isEmpty() ? QStringLiteral("games") : Catalogue::root_for(name);
        const QByteArray newer = QStringLiteral("<%1><timestamp>%2</timestamp></%1>").arg(root).arg(version + 1).toUtf8();
        CheckXMLUpdate::take_reply(f.files.storage, relative, local, newer);
    }

    QMap<QString, QByteArray> now = fuzz::snapshot(f.root);
    now.removeIf([](const auto& entry) { return entry.key().startsWith(u"storage/"); });
    if (now != outside) {
        for (auto it = now.begin(); it != now.end(); ++it)
            FUZZ_CHECK(outside.value(it.key()) == it.value() && outside.contains(it.key()),
                       QStringLiteral("written outside the storage folder: ") + it.key());
        FUZZ_CHECK(now.size() == outside.size(), QStringLiteral("removed outside the storage folder"));
    }
    fuzz::empty_dir(f.storage_root);
    return 0;
}
