// The catalogue reader on any bytes up to a download's size cap: what it takes nests no deeper
// than its format can and holds no more rows than its kind keeps; every lookup the screens make,
// and the stored form of a catalogue (what the updater writes) must parse again and read back
// the same, or be refused (empty) when the document holds text that is not Unicode.
#include "core/catalogue/catalogue.h"
#include "fuzz_support.h"

#include <QSet>

#include <algorithm>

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

// Walks every element in document order, without recursion: the first 32 element names (the
// language keys a screen could read), and the deepest nesting (the root is 1).
QStringList element_names(const QDomDocument& doc, int* deepest)
{
    QStringList names;
    QSet<QString> seen;
    const QDomElement root = doc.documentElement();
    QDomElement e = root;
    int depth = 1;
    *deepest = 0;
    while (!e.isNull()) {
        *deepest = std::max(*deepest, depth);
        if (names.size() < 32 && !seen.contains(e.tagName())) {
            seen.insert(e.tagName());
            names << e.tagName();
        }
        QDomElement next = e.firstChildElement();
        if (!next.isNull())
            ++depth;
        while (next.isNull() && e != root) {
            next = e.nextSiblingElement();
            if (next.isNull()) {
                e = e.parentNode().toElement();
                --depth;
            }
        }
        e = next;
    }
    return names;
}

// Rows past their kind's limit never reach a screen.
void check_row_limits(const QDomDocument& doc)
{
    const QDomElement root = doc.documentElement();
    for (const Catalogue::RowLimit& limit : Catalogue::row_limits(root.tagName())) {
        qsizetype found = 0;
        if (limit.row == u"*") {
            for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                ++found;
        } else {
            found = Catalogue::rows(doc, limit.row).size();
        }
        FUZZ_CHECK(found <= limit.max, QStringLiteral("%1 %2 rows in <%3>").arg(found).arg(limit.row, root.tagName()));
    }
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

    int deepest = 0;
    const QStringList keys = element_names(doc, &deepest);
    FUZZ_CHECK(deepest <= Catalogue::MAX_DEPTH, QStringLiteral("%1 levels").arg(deepest));
    check_row_limits(doc);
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
