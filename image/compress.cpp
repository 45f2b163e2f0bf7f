#include "image/compress.h"

#include <lzma.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "image/memory_map.h"
#include "loader/lzma_decoder.h"

namespace {

// MIPS code is made of aligned words: a byte's place in its word says more than the byte before it.
constexpr lzma::Properties kernel_properties{.lc = 1, .lp = 2, .pb = 2};

constexpr size_t chunk_size = 0x10000;

struct [[gnu::packed]] StoredHeader {
    uint8_t properties_byte;
    uint32_t dictionary_size;
    uint64_t kernel_size;
};
static_assert(sizeof(StoredHeader) == PAYLOAD_HEADER_SIZE);
static_assert(std::endian::native == std::endian::little);

// With no extended flags, this filter writes no end marker.
lzma_options_lzma encoder_options(size_t kernel_size) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME);
    options.lc = kernel_properties.lc;
    options.lp = kernel_properties.lp;
    options.pb = kernel_properties.pb;
    options.dict_size =
        std::max(LZMA_DICT_SIZE_MIN, std::bit_ceil(static_cast<uint32_t>(kernel_size)));
    return options;
}

lzma_ret checked(lzma_ret result) {
    if (result == LZMA_MEM_ERROR) {
        throw std::runtime_error("out of memory while compressing; free some and try again");
    }
    if (result != LZMA_OK && result != LZMA_STREAM_END) {
        throw std::runtime_error("liblzma failed with error " + std::to_string(result) +
                                 "; it must be version 5.4 or later");
    }
    return result;
}

}  // namespace

PayloadHeader header_of(std::span<const uint8_t> payload) {
    StoredHeader header{};
    std::memcpy(&header, payload.data(), sizeof header);
    return {header.properties_byte, static_cast<uint32_t>(header.kernel_size)};
}

Bytes compress(std::span<const uint8_t> kernel, const std::function<void(size_t)>& progress) {
    lzma_options_lzma options = encoder_options(kernel.size());
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    const std::unique_ptr<lzma_stream, decltype(&lzma_end)> cleanup(&stream, lzma_end);
    checked(lzma_raw_encoder(&stream, filters));

    const StoredHeader header{lzma::join_properties(kernel_properties), options.dict_size,
                              kernel.size()};
    Bytes payload(sizeof header);
    std::memcpy(payload.data(), &header, sizeof header);

    stream.next_in = kernel.data();
    Bytes chunk(chunk_size);
    for (lzma_ret result = LZMA_OK; result != LZMA_STREAM_END;) {
        const size_t left = kernel.size() - stream.total_in;
        stream.avail_in = std::min(left, chunk_size);
        stream.next_out = chunk.data();
        stream.avail_out = chunk.size();
        result = checked(lzma_code(&stream, left == 0 ? LZMA_FINISH : LZMA_RUN));
        payload.insert(payload.end(), chunk.data(), stream.next_out);
        progress(100 * stream.total_in / kernel.size());
    }
    return payload;
}

bool decodes_to(std::span<const uint8_t> payload, std::span<const uint8_t> kernel) {
    const PayloadHeader header = header_of(payload);
    if (header.properties_byte >= lzma::properties_limit || header.kernel_size != kernel.size()) {
        return false;
    }
    const lzma::Properties properties = lzma::split_properties(header.properties_byte);
    std::vector<lzma::Cell> workspace(lzma::workspace_cells(properties));

    // Every byte starts out wrong, so that one which the decoder never writes cannot pass.
    Bytes decoded(kernel.size());
    std::ranges::transform(kernel, decoded.begin(), std::bit_not<uint8_t>());
    return lzma::decode(properties, payload.subspan(PAYLOAD_HEADER_SIZE), decoded, workspace) ==
               lzma::Outcome::success &&
           std::ranges::equal(decoded, kernel);
}
