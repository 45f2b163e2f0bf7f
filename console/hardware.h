// What the console needs of the machine. The image links console/hardware.cpp; the host tests link
// a recorder in its place.
#pragma once

#include <cstdint>

extern "C" {

// Returns once the character has left the transmitter. Waits for ever on a UART that never drains.
void uart_put_byte(int32_t character);

// Interrupts are off, so only a reset ends this.
[[noreturn]] void spin_forever();
}
