#pragma once

#include "tests/streams.h"

// What the output holds before it is decoded into.
constexpr char unwritten = '.';

struct Decoded {
    bool success;
    Bytes output;
};

// Every buffer has its exact size, so that AddressSanitizer sees the first step outside one.
inline Decoded decode(std::span<const uint8_t> stream, size_t size,
                      lzma::Properties properties = {}) {
    const Bytes input(stream.begin(), stream.end());
    Bytes output(size, unwritten);
    std::vector<lzma::Cell> workspace(1846 + (768U << (properties.lc + properties.lp)), 0xBAD);
    const bool success =
        lzma::decode(properties, input, output, workspace) == lzma::Outcome::success;
    return {success, output};
}
