// A one-pass LZMA1 decoder, from memory to memory. It knows nothing of the board and keeps no state
// of its own, so the same source also builds for the host.
#pragma once

#include <cstdint>
#include <span>

namespace lzma {

// A probability. It needs only 11 bits, but each has an aligned word to itself.
using Cell = uint32_t;

// A properties byte is lc + 9 * lp + 45 * pb, which keeps it below this limit.
constexpr uint32_t properties_limit = 9 * 5 * 5;

struct Properties {
    uint32_t lc;  // 0 to 8: the previous byte's high bits that select a literal's model
    uint32_t lp;  // 0 to 4: the position's low bits that do the same
    uint32_t pb;  // 0 to 4: the position's low bits that select the models of kinds and lengths
};

constexpr Properties split_properties(uint32_t byte) {
    return {.lc = byte % 9, .lp = byte % 45 / 9, .pb = byte / 45};
}

constexpr uint8_t join_properties(Properties properties) {
    return static_cast<uint8_t>(properties.lc + 9 * properties.lp + 45 * properties.pb);
}

constexpr uint32_t model_cells = 1846;
constexpr uint32_t literal_model_cells = 768;

constexpr uint32_t workspace_cells(Properties properties) {
    return model_cells + (literal_model_cells << (properties.lc + properties.lp));
}

enum class Outcome { success, data_error };

// Decodes until `output` is full, cutting the last match if need be, or until an end marker; both
// are success. The output is its own dictionary, and each byte of it is written once, in order.
// `workspace` must have workspace_cells(properties) cells, which may hold anything.
//
// There are three data errors: the input runs out, a match reaches back before the first byte, or
// a short repeat comes before the first byte. The format has no checksum, so any other damage
// decodes to wrong bytes.
[[nodiscard]] Outcome decode(Properties properties, std::span<const uint8_t> input,
                             std::span<uint8_t> output, std::span<Cell> workspace);

}  // namespace lzma
