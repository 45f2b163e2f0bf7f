// The loader enters a kernel at its first byte, and promises it nothing but a0 to a3.

    .section .entry, "ax"
    .globl  kernel_entry
kernel_entry:
    la      $sp, initial_stack_pointer
    j       kernel_main
