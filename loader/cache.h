#pragma once

#include <cstdint>

// Writes back and invalidates each data-cache line that holds a byte of the range, and invalidates
// the instruction-cache line of the same address.
extern "C" void cache_flush_range(uint32_t start, uint32_t size);
