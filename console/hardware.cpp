#include "console/hardware.h"

#include <cstddef>

#include "image/memory_map.h"

namespace {

// A 16550 that the first-stage boot loader has programmed. Each 8-bit register sits in a word of
// its own and must be accessed as that whole word.
struct Uart {
    uint32_t transmit_holding;
    uint32_t unused[4];
    uint32_t line_status;
};
static_assert(offsetof(Uart, line_status) == 0x14);

// Set when the holding register and the shift register are both empty.
constexpr uint32_t transmitter_empty = 0x40;

void wait_until_empty(const volatile Uart& uart) {
    while ((uart.line_status & transmitter_empty) == 0) {
    }
}

}  // namespace

void uart_put_byte(int32_t character) {
    auto& uart = *reinterpret_cast<volatile Uart*>(KSEG1_BASE + UART_PHYSICAL_ADDRESS);
    wait_until_empty(uart);
    uart.transmit_holding = static_cast<uint32_t>(character);
    // The kernel may reprogram the UART at once, which would garble a byte still on its way.
    wait_until_empty(uart);
}

void spin_forever() {
    for (;;) {
        // C++ may assume that a loop without side effects ends.
        asm volatile("");
    }
}
