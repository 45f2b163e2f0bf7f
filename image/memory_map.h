// Every fixed address and size. The assembler and the link script include this file too, so it
// holds plain macros only. What moves with the payload is placed by image/loader.ld.
#pragma once

// The processor's unmapped windows onto physical memory.
#define KSEG0_BASE 0x80000000  // cached
#define KSEG1_BASE 0xA0000000  // uncached

// The boot image file is loaded here, and the kernel is then decoded over it and entered here.
#define KERNEL_LOAD_ADDRESS 0x80001000

// The loader moves itself here, out of the kernel's way.
#define LINK_BASE 0x82000000

#define STARTUP_SIZE        0x100
#define PAYLOAD_HEADER_SIZE 13
#define GAP_SIZE            0x80000
#define BSS_SIZE            32
#define STACK_SIZE          0x2000

// The o32 calling convention has every caller leave room for a0 to a3 above the stack pointer.
#define ARGUMENT_SAVE_AREA_SIZE 16

// A larger kernel would be decoded over the running loader.
#define MAX_KERNEL_SIZE (LINK_BASE - KERNEL_LOAD_ADDRESS)

// Start-up copies the image and the gap; with a larger image that copy would overlap itself.
#define MAX_IMAGE_SIZE (LINK_BASE - KERNEL_LOAD_ADDRESS - GAP_SIZE)

// Code and strings together: half of the instruction cache.
#define MAX_LOADER_SIZE 0x4000

#define CACHE_LINE_SIZE 32

// The operation field of the CACHE instruction.
#define HIT_INVALIDATE_I    0x10
#define HIT_WRITEBACK_INV_D 0x15

#define UART_PHYSICAL_ADDRESS 0x1E000C00
