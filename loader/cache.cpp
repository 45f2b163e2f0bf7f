#include "loader/cache.h"

#include "image/memory_map.h"

namespace {

constexpr uint32_t line_of(uint32_t address) {
    return address - address % CACHE_LINE_SIZE;
}

template <uint32_t operation>
void cache_operation(uint32_t line) {
    asm volatile("cache %0, 0(%1)" : : "i"(operation), "r"(line) : "memory");
}

}  // namespace

void cache_flush_range(uint32_t start, uint32_t size) {
    if (size == 0) {
        return;
    }
    const uint32_t last = line_of(start + size - 1);
    for (uint32_t line = line_of(start);; line += CACHE_LINE_SIZE) {
        cache_operation<HIT_WRITEBACK_INV_D>(line);
        cache_operation<HIT_INVALIDATE_I>(line);
        if (line == last) {
            return;
        }
    }
}
