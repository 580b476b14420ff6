// libFuzzer's own mutations grow an input a few bytes at a time, so a run would never reach the
// nesting and row caps of a document of megabytes. For the targets that link this, one mutation
// in thirty-two repeats a piece of the input instead (fuzz::repeat_piece), as the seed driver does.
#include "fuzz_support.h"

#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed)
{
    std::minstd_rand rng(seed);
    if (rng() % 32 != 0 || size == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::repeat_piece(bytes, qsizetype(max_size), [&rng](qsizetype n) { return qsizetype(rng() % quint64(n)); });
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    return size_t(bytes.size());
}
