// A catalogue description made safe to show as styled text. Whatever the catalogue says, the
// result holds no tag but <b>, </b> and <br/> (no attribute), every "&" starts &amp;, &lt; or
// &gt;, a valid text stays valid UTF-16, making it safe again changes nothing, and its length is
// bounded whatever the length of the input. Input: UTF-8 text, or after a first byte 0x00 raw
// UTF-16 (so that lone surrogates reach it too).
#include "core/catalogue/description.h"
#include "fuzz_support.h"

namespace {

const QLatin1String TAGS[] = {QLatin1String("<b>"), QLatin1String("</b>"), QLatin1String("<br/>")};
const QLatin1String ENTITIES[] = {QLatin1String("&amp;"), QLatin1String("&lt;"), QLatin1String("&gt;")};

template <size_t N> bool starts_one_of(QStringView text, const QLatin1String (&options)[N], qsizetype* length)
{
    for (const QLatin1String& option : options) {
        if (text.startsWith(option)) {
            *length = option.size();
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const char* text = reinterpret_cast<const char*>(data);
    const QString html = size > 0 && data[0] == 0
                             ? QString(reinterpret_cast<const QChar*>(text + 1), qsizetype((size - 1) / 2))
                             : QString::fromUtf8(text, qsizetype(size));
    const QString safe = Catalogue::safe_description(html);
    const QString shown = safe.left(300);

    for (qsizetype i = 0; i < safe.size();) {
        const QStringView rest = QStringView(safe).mid(i);
        qsizetype length = 1;
        if (rest[0] == u'<')
            FUZZ_CHECK(starts_one_of(rest, TAGS, &length), QStringLiteral("a tag at %1: %2").arg(i).arg(shown));
        else if (rest[0] == u'&')
            FUZZ_CHECK(starts_one_of(rest, ENTITIES, &length), QStringLiteral("a bare & at %1: %2").arg(i).arg(shown));
        else
            FUZZ_CHECK(rest[0] != u'>', QStringLiteral("a bare > at %1: %2").arg(i).arg(shown));
        i += length;
    }
    if (html.isValidUtf16())
        FUZZ_CHECK(safe.isValidUtf16(), shown);
    // Text, tags and entities each take at most five characters per character shown.
    const qsizetype bound = 5 * qsizetype(Catalogue::MAX_DESCRIPTION_CHARS + Catalogue::MAX_DESCRIPTION_TAGS) + 8;
    FUZZ_CHECK(safe.size() <= bound, QStringLiteral("%1 characters from %2").arg(safe.size()).arg(html.size()));
    const QString again = Catalogue::safe_description(safe);
    FUZZ_CHECK(again == safe, QStringLiteral("[%1] became [%2]").arg(shown, again.left(300)));
    return 0;
}
