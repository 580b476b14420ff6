// The content server's Range header against a file size. Input: [size kind][8 size bytes]
// [header]. A partial answer always lies inside the file and is never empty; a range built
// from two numbers gives what the header means.
#include "fuzz_support.h"
#include "static_files.h"

#include <cstring>
#include <string>

namespace {

using pib::RangeRequest;
using Kind = RangeRequest::Kind;

void check_inside(const RangeRequest& r, std::uint64_t size, const std::string& header)
{
    if (r.kind != Kind::Partial)
        return;
    FUZZ_CHECK(r.length >= 1 && r.offset < size && r.length <= size - r.offset,
               QStringLiteral("%1 on %2 bytes: offset %3 length %4")
                   .arg(QString::fromStdString(header))
                   .arg(size)
                   .arg(r.offset)
                   .arg(r.length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    std::uint64_t raw = 0;
    std::memcpy(&raw, data + 1, sizeof raw);
    // Sizes that matter most: empty, one byte, small files, anything.
    const std::uint64_t file_size = data[0] % 4 == 0 ? 0 : data[0] % 4 == 1 ? 1 : data[0] % 4 == 2 ? raw % 4096 : raw;
    const std::string header(reinterpret_cast<const char*>(data + 9), size - 9);

    check_inside(pib::parse_range(header, file_size), file_size, header);

    // "bytes=first-last", "bytes=first-" and "bytes=-suffix" from the two halves of raw.
    const std::uint64_t first = raw >> 32;
    const std::uint64_t last = raw & 0xffffffffu;
    const RangeRequest both = pib::parse_range("bytes=" + std::to_string(first) + "-" + std::to_string(last), file_size);
    check_inside(both, file_size, "first-last");
    if (last < first)
        FUZZ_CHECK(both.kind == Kind::Whole);
    else if (first >= file_size)
        FUZZ_CHECK(both.kind == Kind::Unsatisfiable);
    else
        FUZZ_CHECK(both.kind == Kind::Partial && both.offset == first
                   && both.length == std::min(last, file_size - 1) - first + 1);

    const RangeRequest open = pib::parse_range(" BYTES= " + std::to_string(first) + " - ", file_size);
    check_inside(open, file_size, "first-");
    if (first >= file_size)
        FUZZ_CHECK(open.kind == Kind::Unsatisfiable);
    else
        FUZZ_CHECK(open.kind == Kind::Partial && open.offset == first && open.length == file_size - first);

    const RangeRequest suffix = pib::parse_range("bytes=-" + std::to_string(last), file_size);
    check_inside(suffix, file_size, "-suffix");
    if (last == 0 || file_size == 0)
        FUZZ_CHECK(suffix.kind == Kind::Unsatisfiable);
    else
        FUZZ_CHECK(suffix.kind == Kind::Partial && suffix.length == std::min(last, file_size)
                   && suffix.offset == file_size - suffix.length);

    // Two ranges are never taken apart: the whole file.
    FUZZ_CHECK(pib::parse_range("bytes=0-0," + header, file_size).kind == Kind::Whole);
    return 0;
}
