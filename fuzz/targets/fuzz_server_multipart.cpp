// The content server's multipart/form-data reader (the photo upload). Input: Content-Type
// --8<-- body. Whatever comes, the boundary is 1 to 70 characters or none, and every part's
// data lies inside the body. Parts built from the input's pieces, with a boundary none of them
// holds, read back exactly: names, file names and bytes.
#include "fuzz_support.h"
#include "multipart.h"

#include <string>
#include <vector>

namespace {

// A parameter value that needs no quoting rules: quotes, backslashes and line ends dropped.
std::string plain(std::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, 40)) {
        if (c != '"' && c != '\\' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> input = fuzz::split(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), 4);
    const std::string content_type = input[0].toStdString();
    const std::string body = input[1].toStdString();

    const std::string boundary = pib::multipart_boundary(content_type);
    FUZZ_CHECK(boundary.size() <= 70);
    if (const auto parts = pib::parse_multipart(content_type, body)) {
        FUZZ_CHECK(!boundary.empty());
        for (const pib::FormPart& part : *parts)
            FUZZ_CHECK(part.data.data() >= body.data() && part.data.data() + part.data.size() <= body.data() + body.size());
    }

    // Up to three parts from the pieces after the first: file names from the Content-Type.
    std::vector<std::string> contents;
    for (qsizetype i = 1; i < input.size(); ++i) {
        if (i == 1 || !input[i].isEmpty())
            contents.push_back(input[i].toStdString());
    }
    std::string made_boundary = "pib-fuzz";
    for (int n = 0;; ++n) {
        bool clash = false;
        for (const std::string& c : contents)
            clash = clash || c.find(made_boundary) != std::string::npos;
        if (!clash)
            break;
        made_boundary = "pib-fuzz-" + std::to_string(n);
    }
    const std::string filename = plain(content_type);
    std::string made = "preamble\r\n";
    for (size_t i = 0; i < contents.size(); ++i) {
        made += "--" + made_boundary + "\r\nContent-Disposition: form-data; name=\"part" + std::to_string(i) + "\"";
        if (i == 0)
            made += "; filename=\"" + filename + "\"";
        made += "\r\nContent-Type: application/octet-stream\r\n\r\n" + contents[i] + "\r\n";
    }
    made += "--" + made_boundary + "--\r\n";
    const auto read = pib::parse_multipart("multipart/form-data; boundary=\"" + made_boundary + "\"", made);
    FUZZ_CHECK(read.has_value(), QString::fromStdString(made));
    FUZZ_CHECK(read->size() == contents.size(), QString::fromStdString(made));
    for (size_t i = 0; i < contents.size(); ++i) {
        const pib::FormPart& part = (*read)[i];
        FUZZ_CHECK(part.name == "part" + std::to_string(i), QString::fromStdString(part.name));
        FUZZ_CHECK(part.filename == (i == 0 ? filename : std::string()), QString::fromStdString(part.filename));
        FUZZ_CHECK(part.data == contents[i], QString::fromStdString(made));
    }
    return 0;
}
