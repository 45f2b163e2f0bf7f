/* Goes through the C preprocessor first. */

#include "image/memory_map.h"

ENTRY(kernel_entry)

SECTIONS
{
    .text KERNEL_LOAD_ADDRESS : { *(.entry) *(.text .text.*) *(.empty_text .rodata .rodata.*) }
    initial_stack_pointer = ALIGN(8) + STACK_SIZE - ARGUMENT_SAVE_AREA_SIZE;

    /DISCARD/ : { *(*) }
}
