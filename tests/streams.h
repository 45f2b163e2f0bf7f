// LZMA streams for the tests: from two encoders that are not ours, and written symbol by symbol.
#pragma once

#include <map>
#include <string_view>

#include "image/files.h"
#include "loader/lzma_decoder.h"

Bytes bytes_of(std::string_view text);

// Repeatable data that makes an encoder use every kind of symbol, near and far, short and long.
Bytes sample_data(size_t size);

// Both give the compressed data alone, without a header or an end marker.
Bytes encode_with_liblzma(const Bytes& data, lzma::Properties properties);
Bytes encode_with_sdk(const Bytes& data, lzma::Properties properties);

Bytes with_header(uint8_t properties_byte, uint64_t size, const Bytes& stream,
                  uint32_t dictionary_size = 0x200000);

// Writes any symbols, valid or not, with lc, lp and pb 0. Distances count from 1.
class StreamWriter {
public:
    StreamWriter& literals(std::string_view text);
    StreamWriter& match(uint64_t distance, uint32_t length);
    StreamWriter& repeat(uint32_t length);  // at the most recent distance
    StreamWriter& short_repeat();
    StreamWriter& end_marker() { return match(0x100000000, 2); }

    // The shortest stream that a decoder must accept.
    [[nodiscard]] Bytes finish() const { return low_; }

    // Whether the last byte is there for the final normalisation alone.
    [[nodiscard]] bool ends_in_spare_byte() const { return normalised_; }

private:
    void narrow(uint32_t skipped, uint32_t range);
    void bit(const std::string& model, uint32_t index, uint32_t value);
    void tree(const std::string& model, uint32_t depth, uint32_t value, bool reverse = false);
    void write_length(const std::string& model, uint32_t length);
    void begin_repeat(bool is_long);
    void copy(uint32_t length);

    Bytes low_ = Bytes(5);  // one big-endian number
    uint32_t range_ = 0xFFFFFFFF;
    bool normalised_ = false;
    std::map<std::pair<std::string, uint32_t>, uint32_t> probabilities_;
    uint32_t state_ = 0;
    uint64_t distance_ = 1;
    Bytes output_;
};
