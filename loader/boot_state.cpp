#include "loader/boot_state.h"

volatile uint32_t payload_remaining;
const uint8_t* volatile payload_cursor;
volatile DecoderProps decoder_props;
volatile uint32_t kernel_size;
volatile uint32_t kernel_load_addr;
