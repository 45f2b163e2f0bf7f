/* The memory map from the link base upward. Goes through the C preprocessor first. */

#include "image/memory_map.h"

OUTPUT_ARCH(mips)
ENTRY(startup)

SECTIONS
{
    /* ---- Stored in the image: code, strings, payload ---- */

    .text LINK_BASE : SUBALIGN(4) {
        code_start = .;
        *(.startup)
        *(.text .text.*)
        code_end = .;
    }

    .rodata ALIGN(4) : SUBALIGN(4) {
        strings_start = .;
        *(.empty_text)
        empty_text_end = ALIGN(4);
        *(.rodata .rodata.*)
        strings_end = .;
    }

    .payload ALIGN(4) : {
        payload_start = .;
        *(.payload)
        image_end = .;
    }

    /* ---- Not stored: gap, variables, stack, workspace ---- */

    .bss ALIGN(CACHE_LINE_SIZE) + GAP_SIZE (NOLOAD) : {
        bss_start = .;
        *(.bss.payload_remaining)
        *(.bss.payload_cursor)
        *(.bss.decoder_props)
        *(.bss.kernel_size)
        *(.bss.kernel_load_addr)
        *(.bss .bss.* .sbss .sbss.* .scommon COMMON)
        bss_end = .;
    }

    .stack (NOLOAD) : {
        stack_bottom = .;
        . += STACK_SIZE;
        stack_top = .;
    }
    initial_stack_pointer = stack_top - ARGUMENT_SAVE_AREA_SIZE;

    /* Its length depends on the payload's properties; nothing lies above it. */
    decoder_workspace = stack_top;

    /* ---- Not wanted ---- */

    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .comment .note .note.*) }
    .data : { *(.data .data.* .sdata .sdata.*) }
    .unexpected : { INPUT_SECTION_FLAGS(SHF_ALLOC) *(*) }
}

ASSERT(startup == LINK_BASE, "startup must be the first byte of the image")
ASSERT(strings_start == code_end, "the strings must follow the last instruction directly")
ASSERT(empty_text_end == strings_start + 4, "the strings must begin with the empty text")
ASSERT(strings_end - code_start <= MAX_LOADER_SIZE,
       "code and strings must stay within half of the instruction cache")

ASSERT(image_end - payload_start >= PAYLOAD_HEADER_SIZE, "the payload is shorter than its header")
ASSERT(image_end - code_start <= MAX_IMAGE_SIZE,
       "the image would be above 0x01F7F000 bytes, and its relocation would overlap itself; use a smaller kernel")

ASSERT(code_start % CACHE_LINE_SIZE == 0 && bss_start % CACHE_LINE_SIZE == 0,
       "the relocated range must begin and end on a cache line")
ASSERT(payload_remaining == bss_start && payload_cursor == bss_start + 4 &&
       decoder_props == bss_start + 8 && kernel_size == bss_start + 24 &&
       kernel_load_addr == bss_start + 28 && bss_end == bss_start + BSS_SIZE,
       "the zero-initialised data must be exactly the eight words of loader/boot_state.h, in their order")

ASSERT(SIZEOF(.data) == 0, "the image has no place for initialised writable data; make it const")
ASSERT(SIZEOF(.unexpected) == 0,
       "the image has no place for static constructors, unwind tables or any other section")
