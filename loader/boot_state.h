// The loader's only variables: eight words, which image/loader.ld places in this order. They are
// volatile so that a debugger on a stopped board sees just what the boot has stored so far.
#pragma once

#include <cstdint>

#include "loader/lzma_decoder.h"

struct DecoderProps {
    uint32_t lc;
    uint32_t lp;
    uint32_t pb;
    lzma::Cell* workspace;
};

extern "C" {
extern volatile uint32_t payload_remaining;
extern const uint8_t* volatile payload_cursor;
extern volatile DecoderProps decoder_props;
extern volatile uint32_t kernel_size;
extern volatile uint32_t kernel_load_addr;
}
