// The image's first byte. The first-stage boot loader jumps here with the boot arguments in a0 to
// a3, which this file never touches.
//
// Nothing may be relied on yet: there is no stack, the variables hold junk, and until the last jump
// the code may be running anywhere. So every branch is relative, and every address that is used as
// data is a link address.

#include "image/memory_map.h"

#define CP0_COUNT   $9
#define CP0_COMPARE $11
#define CP0_STATUS  $12
#define CP0_CAUSE   $13
#define CP0_WATCHLO $18
#define CP0_WATCHHI $19

#define STATUS_CU0  0x10000000
#define STATUS_MODE 0x0000001F  // IE, EXL, ERL and KSU: all clear is kernel mode, interrupts off

#define offset  $t0
#define source  $t1
#define cursor  $t2
#define limit   $t3
#define scratch $t4

    .section .startup, "ax"
    .set    noreorder           // delay slots are filled by hand, and indented by one
    .globl  startup
    .type   startup, @function
startup:
    // No watch point, software interrupt or timer of the first stage may fire later on.
    mtc0    $zero, CP0_WATCHLO
    mtc0    $zero, CP0_WATCHHI
    mtc0    $zero, CP0_CAUSE
    mfc0    scratch, CP0_STATUS
    li      limit, STATUS_CU0 | STATUS_MODE
    or      scratch, limit
    xori    scratch, STATUS_MODE
    mtc0    scratch, CP0_STATUS
    ehb
    mtc0    $zero, CP0_COUNT
    mtc0    $zero, CP0_COMPARE
    ehb

    // The return address tells where we really are.
    bal     .Lhere
     nop
.Lhere:
    la      scratch, .Lhere
    subu    offset, $ra, scratch
    beqz    offset, .Lclear
     nop

    // The image and the gap behind it move to the link base. The two ranges must not overlap.
    li      cursor, LINK_BASE
    addu    source, cursor, offset
    la      limit, bss_start
.Lcopy_word:
    lw      scratch, 0(source)
    sw      scratch, 0(cursor)
    addiu   cursor, 4
    sltu    scratch, cursor, limit
    bnez    scratch, .Lcopy_word
     addiu  source, 4

    // The copy was written as data, and is about to be fetched as code. This is cache_flush_range
    // over again, which cannot be called yet. The link script sees to it that both ends are whole
    // lines.
    li      cursor, LINK_BASE
    beq     cursor, limit, .Lflushed
     nop
.Lflush_line:
    cache   HIT_WRITEBACK_INV_D, 0(cursor)
    cache   HIT_INVALIDATE_I, 0(cursor)
    addiu   cursor, CACHE_LINE_SIZE
    bne     cursor, limit, .Lflush_line
     nop
.Lflushed:
    sync

.Lclear:
    la      cursor, bss_start
    la      limit, bss_end
.Lclear_word:
    beq     cursor, limit, .Lcleared
     nop
    sw      $zero, 0(cursor)
    b       .Lclear_word
     addiu  cursor, 4
.Lcleared:

    la      $sp, initial_stack_pointer
    la      scratch, run_loader
    jr      scratch
     nop

    .org    STARTUP_SIZE
    .size   startup, . - startup
