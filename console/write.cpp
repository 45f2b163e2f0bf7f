/*
 * Sends a buffer to the UART byte by byte, with a carriage return after each newline.
 */
#include "console/write.h"

#include "console/hardware.h"

void console_write(uint32_t /*context*/, const char* buffer, int32_t count) {
    // Only a lone NUL is dropped; one within a longer buffer is sent.
    if (count == 1 && buffer[0] == '\0') {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        uart_put_byte(static_cast<int8_t>(buffer[i]));
        if (buffer[i] == '\n') {
            uart_put_byte('\r');
        }
    }
}
