#include "console/hardware.h"
#include "console/printf.h"
#include "image/memory_map.h"
#include "loader/boot_state.h"
#include "loader/cache.h"
#include "loader/hand_off.h"
#include "loader/payload.h"

extern "C" [[noreturn, gnu::noinline]] void halt_system() {
    console_printf("\nSystem halted!\n");
    spin_forever();
}

// Entered from startup, at the link base, with the boot arguments still in their registers.
extern "C" [[noreturn]] void run_loader(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    // Volatile keeps them in this frame, where a debugger finds them at any point of the boot.
    const volatile BootArguments boot_arguments{a0, a1, a2, a3};

    console_printf("\n\nVantrel kernel loader for MIPS based SoC\n");
    console_printf("Copyright (C) 2026 the Vantrel project\n");

    kernel_load_addr = KERNEL_LOAD_ADDRESS;
    const uint32_t properties_byte = read_payload_header();
    if (properties_byte >= lzma::properties_limit) {
        console_printf("Incorrect LZMA stream properties!\n");
        halt_system();
    }
    if (kernel_size > MAX_KERNEL_SIZE) {
        console_printf("Kernel too large!\n");
        halt_system();
    }
    const lzma::Properties properties = lzma::split_properties(properties_byte);
    decoder_props.pb = properties.pb;
    decoder_props.lp = properties.lp;
    decoder_props.lc = properties.lc;

    console_printf("Decompressing kernel... ");
    if (decode_kernel() != lzma::Outcome::success) {
        console_printf("failed, ");
        console_printf("data error!\n");
        halt_system();
    }
    console_printf("done!\n");

    // The kernel was written as data; instruction fetch does not see the data cache.
    const uint32_t kernel = kernel_load_addr;
    cache_flush_range(kernel, kernel_size);

    console_printf("Starting kernel at %08x...\n\n", kernel);
    jump_to_kernel(kernel, boot_arguments);
}
