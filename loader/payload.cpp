/*
 * Walks the payload with payload_cursor and payload_remaining, first over its header and then into
 * the decoder. read_payload_header must come first, as it sets both and kernel_size. Before
 * decode_kernel the caller must also have stored lc, lp and pb in decoder_props.
 */
#include "loader/payload.h"

#include "image/memory_map.h"
#include "loader/boot_state.h"

// Placed by image/loader.ld.
extern "C" {
extern const uint8_t payload_start[];
extern const uint8_t image_end[];
extern lzma::Cell decoder_workspace[];
}

namespace {

constexpr uint32_t properties_block_size = 5;

uint32_t payload_next_word() {
    uint32_t word = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        // Lowest byte first: 56 34 02 00 gives 0x00023456.
        word |= payload_next_byte() << shift;
    }
    return word;
}

}  // namespace

[[gnu::noinline]] uint32_t payload_next_byte() {
    payload_remaining = payload_remaining - 1;
    const uint8_t* const byte = payload_cursor;
    payload_cursor = byte + 1;
    return *byte;
}

uint32_t read_payload_header() {
    payload_cursor = payload_start;
    // To the compiler the two symbols are unrelated arrays, so their distance is taken on
    // integers.
    payload_remaining =
        reinterpret_cast<uintptr_t>(image_end) - reinterpret_cast<uintptr_t>(payload_start);

    uint8_t properties_block[properties_block_size];
    for (uint8_t& byte : properties_block) {
        byte = static_cast<uint8_t>(payload_next_byte());
    }
    kernel_size = payload_next_word();
    payload_next_word();  // the size's high word
    return properties_block[0];
}

lzma::Outcome decode_kernel() {
    decoder_props.workspace = decoder_workspace;
    const lzma::Properties properties{decoder_props.lc, decoder_props.lp, decoder_props.pb};
    // The decoder works on copies, so payload_cursor and payload_remaining go on describing the
    // whole compressed data.
    const uint8_t* const input = payload_cursor;
    auto* const output = reinterpret_cast<uint8_t*>(KERNEL_LOAD_ADDRESS);
    return lzma::decode(properties, {input, payload_remaining}, {output, kernel_size},
                        {decoder_workspace, lzma::workspace_cells(properties)});
}
