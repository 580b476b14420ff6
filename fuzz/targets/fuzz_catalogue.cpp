// The catalogue reader on any bytes: every lookup the screens make, and the stored form of a
// catalogue (what the updater writes) must parse again and read back the same, or be refused
// (empty) when the document holds text that is not Unicode.
#include "core/catalogue/catalogue.h"
#include "fuzz_support.h"

#include <QSet>

namespace {

const QStringList ROW_NAMES = {"version", "show", "video", "game", "category", "story", "promo"};
const QStringList FIELD_NAMES = {"video_desc", "video_img", "video_link", "video_link_android", "game_type",
                                 "game_name", "game_url", "android_url", "story_name", "story_img",
                                 "promo_name", "promo_action", "promo_action_android"};

// What a reader can see of a document: root, versions, keys, rows with their fields.
QStringList view(const QDomDocument& doc, const QStringList& keys)
{
    QStringList out;
    out << doc.documentElement().tagName() << QString::number(Catalogue::timestamp(doc))
        << QString::number(Catalogue::season(doc));
    for (const QString& key : keys)
        out << key + u'=' + Catalogue::text(doc, key);
    for (const QString& name : ROW_NAMES) {
        for (const QDomElement& row : Catalogue::rows(doc, name)) {
            out << name + u':' + Catalogue::attribute(row, QStringLiteral("xml")) + u'|'
                       + Catalogue::attribute(row, QStringLiteral("timestamp")) + u'|'
                       + Catalogue::attribute(row, QStringLiteral("name"));
            for (const QString& field : FIELD_NAMES)
                out << Catalogue::field(row, field);
            out << QString::number(Catalogue::children(row, QStringLiteral("video")).size())
                << QString::number(Catalogue::rows(row, QStringLiteral("story")).size());
        }
    }
    return out;
}

// The first element names of the document: the language keys a screen could read.
QStringList element_names(const QDomDocument& doc)
{
    QStringList names;
    QSet<QString> seen;
    const QDomNodeList all = doc.elementsByTagName(QStringLiteral("*"));
    for (int i = 0; i < all.size() && names.size() < 32; ++i) {
        const QString name = all.item(i).toElement().tagName();
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

// Every name and text that the stored form keeps is UTF-16 without lone surrogates (some
// encodings, such as UTF-7, can decode to them). Comments and processing instructions are
// dropped, so they do not count.
bool is_unicode(const QDomNode& node)
{
    if (node.isComment() || node.isProcessingInstruction())
        return true;
    if (!node.nodeName().isValidUtf16() || !node.nodeValue().isValidUtf16())
        return false;
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        if (!is_unicode(attributes.item(i)))
            return false;
    }
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!is_unicode(child))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QDomDocument doc = Catalogue::parse(bytes);
    const QString root = doc.documentElement().tagName();
    Catalogue::root_for(root);
    Catalogue::is_plain_name(root);
    if (doc.isNull())
        return 0;

    const QStringList keys = element_names(doc);
    const QStringList seen = view(doc, keys);

    // What cannot be written is refused whole, never written in part.
    const QByteArray stored = Catalogue::serialise(doc);
    if (!is_unicode(doc.documentElement())) {
        FUZZ_CHECK(stored.isEmpty(), QString::fromUtf8(stored));
        return 0;
    }
    QString error;
    const QDomDocument again = Catalogue::parse(stored, &error);
    FUZZ_CHECK(!again.isNull(), QStringLiteral("the stored form does not parse: %1\n%2").arg(error, QString::fromUtf8(stored)));
    FUZZ_CHECK(Catalogue::serialise(again) == stored, QString::fromUtf8(stored));
    const QStringList seen_again = view(again, keys);
    if (seen_again != seen) {
        for (qsizetype i = 0; i < std::min(seen.size(), seen_again.size()); ++i)
            FUZZ_CHECK(seen[i] == seen_again[i], QStringLiteral("read [%1] back as [%2]").arg(seen[i], seen_again[i]));
        FUZZ_CHECK(seen_again.size() == seen.size());
    }
    return 0;
}
