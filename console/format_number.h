#pragma once

#include <cstdint>

constexpr int32_t work_buffer_size = 256;

// Writes `value`, a magnitude, in `base` (2 or more) as a field of at least `width` bytes with no
// terminator, and returns the field's length. A length above work_buffer_size means that the field
// does not fit and was left unfinished.
extern "C" [[nodiscard]] int32_t format_number(char* work_buffer, uint32_t value, uint32_t base,
                                               bool negative, int32_t width, bool left_adjust,
                                               char pad, bool upper_case);
