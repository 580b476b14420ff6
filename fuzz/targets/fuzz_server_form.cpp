// The content server's form bodies (application/x-www-form-urlencoded, as the send and the
// sign-in take them), its query strings and its UTF-8 checks of the values. Parsed fields
// never have an empty name, and encoded again they parse to the same fields (the query's
// pairs likewise); the UTF-8 reader agrees with Qt's on which bytes are UTF-8.
#include "fuzz_support.h"
#include "http.h"
#include "text.h"

#include <QString>
#include <string>

namespace {

std::string encode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '-' || b == '_'
            || b == '.' || b == '~') {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    return out;
}

bool is_utf8(const std::string& text)
{
    return pib::for_each_code_point(text, [](char32_t) { return true; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const pib::FormFields fields = pib::parse_form(body);

    std::string again;
    for (const auto& [name, value] : fields) {
        FUZZ_CHECK(!name.empty());
        if (!again.empty())
            again += '&';
        again += encode(name) + '=' + encode(value);
        // What the send checks of every field.
        if (pib::is_single_line_text(value))
            FUZZ_CHECK(is_utf8(value));
    }
    FUZZ_CHECK(pib::parse_form(again) == fields, QString::fromStdString(again));

    const auto query = pib::parse_query(body);
    std::string query_again;
    for (const auto& [name, value] : query) {
        if (!query_again.empty())
            query_again += '&';
        query_again += encode(name) + '=' + encode(value);
    }
    FUZZ_CHECK(pib::parse_query(query_again) == query, QString::fromStdString(query_again));
    FUZZ_CHECK(pib::percent_decode(encode(body), true) == body);

    const QByteArray bytes = QByteArray::fromStdString(body);
    const bool qt_utf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
    FUZZ_CHECK(is_utf8(body) == qt_utf8, QString::fromLatin1(bytes.toHex()));
    return 0;
}
