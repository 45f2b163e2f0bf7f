#pragma once

#include <cstdint>

// Sends `count` bytes, with a carriage return after every line feed. A count below 1 sends nothing,
// and neither does a lone NUL, which is how lp_Print marks the end of a format. The context word is
// not used.
extern "C" void console_write(uint32_t context, const char* buffer, int32_t count);
