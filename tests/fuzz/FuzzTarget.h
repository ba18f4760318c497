#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Shared by the fuzz targets: each target defines LLVMFuzzerTestOneInput and its starting
// corpus; the same source builds into a libFuzzer program (clang) and into a program with a
// fixed driver that CTest runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace tunora::fuzz {

struct Corpus
{
    // Hand-written inputs the mutations start from.
    std::vector<QByteArray> seeds;
    // Byte strings the format gives meaning to; mutations insert them.
    std::vector<QByteArray> tokens;
};

// Defined once by every target.
Corpus corpus();

// Set by the driver to show the input that broke a check; libFuzzer saves it by itself.
inline void (*onFailure)() = nullptr;

[[noreturn]] inline void failed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    if (onFailure)
        onFailure();
    std::abort();
}

} // namespace tunora::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::tunora::fuzz::failed(#condition, __FILE__, __LINE__);                                \
    } while (false)
