// The content server's check of an uploaded photo's bytes (the multipart body's "Filedata"
// part, taken apart by the HTTP library): never reads outside the bytes, and a JPEG it
// accepts starts with its start-of-image and ends with its end-of-image marker.
#include "fuzz_support.h"
#include "mail/jpeg.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (pib::mail::is_jpeg(bytes))
        FUZZ_CHECK(size >= 4 && data[0] == 0xff && data[1] == 0xd8 && data[size - 2] == 0xff && data[size - 1] == 0xd9);
    return 0;
}
