#pragma once

#include <cstdint>

// What the first-stage boot loader left in a0 to a3. The words mean something only to the kernel.
struct BootArguments {
    uint32_t a0, a1, a2, a3;
};

// C++ can only call the kernel, and this must be a jump: there is nothing to return to.
[[noreturn, gnu::always_inline]] inline void jump_to_kernel(uint32_t entry,
                                                            const volatile BootArguments& saved) {
    register uint32_t a0 asm("$4") = saved.a0;
    register uint32_t a1 asm("$5") = saved.a1;
    register uint32_t a2 asm("$6") = saved.a2;
    register uint32_t a3 asm("$7") = saved.a3;
    asm volatile("jr %0" : : "r"(entry), "r"(a0), "r"(a1), "r"(a2), "r"(a3) : "memory");
    __builtin_unreachable();
}
