// The payload is one LZMA-alone stream, little-endian:
//
//     0   1 byte    properties
//     1   4 bytes   dictionary size, ignored: the decoded kernel is its own dictionary
//     5   4 bytes   kernel size, low word
//     9   4 bytes   kernel size, high word, ignored
//     13            compressed data, up to the end of the image
#pragma once

#include <cstdint>

#include "loader/lzma_decoder.h"

extern "C" {

// Tests no bound: the link refuses a payload that is shorter than its header.
uint32_t payload_next_byte();

// Sets kernel_size, leaves payload_cursor and payload_remaining on the compressed data, and returns
// the properties byte.
[[nodiscard]] uint32_t read_payload_header();

// Decodes kernel_size bytes to the kernel load address, with the parameters in decoder_props.
[[nodiscard]] lzma::Outcome decode_kernel();
}
