/*
 * Prints its four arguments in hexadecimal, then loops for ever.
 */
#include "console/hardware.h"
#include "console/printf.h"

extern "C" [[noreturn]] void kernel_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    console_printf("Sample kernel: a0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
    spin_forever();
}
