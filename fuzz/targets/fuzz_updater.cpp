// The updater's decision on a server reply, against a real storage folder. Input:
//   [flags][cut][old copy] --8<-- [server reply]
// flags: low nibble the catalogue, 0x10 the old copy in the bundle instead of the storage,
// 0x20 no old copy at all, 0x40 a full disk that cuts every write at cut/255 of the new copy.
// Whatever comes, the stored copy is afterwards the old file (or none, as before) or a whole,
// parsable, strictly newer catalogue of the right kind (a language catalogue with every key the
// app reads) that is the reply's serialised form.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/language_keys.h"
#include "fuzz_support.h"
#include "updater_fixture.h"

namespace {

const QStringList NAMES = {"versions", "language_en", "language_cy", "en-vod",   "cy-vod",   "game_en",
                           "game_cy",  "story_en",    "story_cy",    "promo_en", "promo_cy", "extra_list"};

QString show(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.left(400));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static UpdaterFixture f(QStringLiteral("updater"));

    const QList<QByteArray> parts = fuzz::split(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 2);
    const QByteArray head = parts[0];
    const quint8 flags = head.size() > 0 ? quint8(head[0]) : 0;
    const quint8 cut = head.size() > 1 ? quint8(head[1]) : 0;
    const QByteArray old = head.mid(2);
    const QByteArray& reply = parts[1];

    const QString name = NAMES[(flags & 0x0f) % NAMES.size()];
    const QString relative = QStringLiteral("xml/%1.xml").arg(name);
    const bool in_bundle = flags & 0x10;
    const bool no_old = flags & 0x20;
    const bool full_disk = flags & 0x40;

    fuzz::empty_dir(f.storage_root);
    fuzz::empty_dir(f.bundle_root);
    if (!no_old)
        FUZZ_CHECK(fuzz::put_file((in_bundle ? f.bundle_root : f.storage_root) + u'/' + relative, old));
    const QMap<QString, QByteArray> before = fuzz::snapshot(f.storage_root);

    const QDomDocument local = f.updater.quickLoadXML(f.address(relative));
    const QDomDocument server = Catalogue::parse(reply);
    const QByteArray serialised = server.isNull() ? QByteArray() : Catalogue::serialise(server);

    QDomDocument result;
    if (full_disk)
        fuzz::with_file_size_limit(qint64(serialised.size()) * cut / 255, [&] {
            result = CheckXMLUpdate::take_reply(f.files.storage, relative, local, reply);
        });
    else
        result = CheckXMLUpdate::take_reply(f.files.storage, relative, local, reply);

    const QMap<QString, QByteArray> after = fuzz::snapshot(f.storage_root);
    for (auto it = after.begin(); it != after.end(); ++it) {
        FUZZ_CHECK(before.contains(it.key()) || it.key() == u"xml/" || it.key() == relative,
                   QStringLiteral("left behind in storage: ") + it.key());
    }
    const bool had = before.contains(relative);
    const bool has = after.contains(relative);
    FUZZ_CHECK(!had || has, QStringLiteral("the old copy is gone"));

    const QString expected_root =
        !Catalogue::root_for(name).isEmpty() ? Catalogue::root_for(name) : local.documentElement().tagName();
    const bool newer = !serialised.isEmpty()
                       && (expected_root.isEmpty() || server.documentElement().tagName() == expected_root)
                       && Catalogue::timestamp(server) > Catalogue::timestamp(local)
                       && Catalogue::usable(name, server);

    if (!has || (had && after.value(relative) == before.value(relative))) {
        // Kept: the local copy is the result, and only a failed write may have refused a newer one.
        FUZZ_CHECK(Catalogue::serialise(result) == Catalogue::serialise(local), show(reply));
        FUZZ_CHECK(!newer || full_disk || serialised == before.value(relative),
                   QStringLiteral("a newer reply was not stored: ") + show(reply));
        return 0;
    }
    // Replaced: a whole, newer copy of the right kind, and the result reads as it.
    const QByteArray stored = after.value(relative);
    FUZZ_CHECK(newer, QStringLiteral("stored a reply that is not newer: ") + show(reply));
    FUZZ_CHECK(stored == serialised, QStringLiteral("stored [%1] for the reply [%2]").arg(show(stored), show(reply)));
    const QDomDocument reread = Catalogue::parse(stored);
    FUZZ_CHECK(!reread.isNull(), QStringLiteral("the stored copy does not parse: ") + show(stored));
    FUZZ_CHECK(reread.documentElement().tagName() == server.documentElement().tagName());
    FUZZ_CHECK(Catalogue::timestamp(reread) == Catalogue::timestamp(server), show(stored));
    FUZZ_CHECK(Catalogue::serialise(result) == stored);
    return 0;
}
