// Formatted text on the console. A conversion reads
//
//     % [l] [-] [0] [width] [.precision] character
//
// in just that order; "l" and the precision have no effect. The characters are
//
//     d D  signed decimal      o O  octal      x X  hexadecimal      c  character
//     u U  unsigned decimal    b    binary                           s  string
//
// and any other prints as itself. A field, or a run of literal text, of more than 256 bytes prints
// "fatal error in lp_Print!" and stops the machine.
#pragma once

#include <cstdint>
#include <type_traits>

// 32 bits on the board. On the host it is wider, so that it still holds a string's address.
using ArgumentWord = uintptr_t;

// Takes one word from `arguments` for each conversion that needs one.
extern "C" void lp_Print(const char* format, const ArgumentWord* arguments);

template <typename Argument>
ArgumentWord to_argument_word(Argument argument) {
    if constexpr (std::is_pointer_v<Argument>) {
        return reinterpret_cast<ArgumentWord>(argument);
    } else {
        static_assert(std::is_integral_v<Argument> && sizeof(Argument) <= sizeof(uint32_t),
                      "an argument is an integer of up to 32 bits, a character or a string");
        return static_cast<uint32_t>(argument);
    }
}

// Returns once the last byte has left the UART.
template <typename... Arguments>
void console_printf(const char* format, Arguments... arguments) {
    // The spare word is there because an array cannot be empty.
    const ArgumentWord words[] = {to_argument_word(arguments)..., 0};
    lp_Print(format, words);
}
