/*
 * Walks the format once, sending literal text straight from it and building each converted field
 * in one buffer on the stack. The helpers share the format pointer by reference: read_conversion()
 * leaves it on the conversion character, and lp_Print() steps over that. Everything goes out
 * through console_write(), and a length above the buffer's size ends in spin_forever().
 */
#include "console/printf.h"

#include "console/format_number.h"
#include "console/hardware.h"
#include "console/write.h"

namespace {

// The link script puts this text first in the string region.
[[gnu::section(".empty_text")]] constexpr char end_of_format[] = "";
constexpr char fatal_message[] = "fatal error in lp_Print!";

using WorkBuffer = char[work_buffer_size];

struct Conversion {
    bool left_adjust = false;
    char pad = ' ';
    int32_t width = 0;
};

void send(const char* text, int32_t length) {
    console_write(0, text, length);
}

// Does not return if the length is too big, so the caller must ask before it reads or fills that
// much of the buffer.
void require_fit(int32_t length) {
    if (length > work_buffer_size) {
        send(fatal_message, sizeof fatal_message - 1);
        spin_forever();
    }
}

// The number of bytes ahead of the first `stop` or NUL.
int32_t length_up_to(const char* text, char stop) {
    int32_t length = 0;
    while (text[length] != stop && text[length] != '\0') {
        ++length;
    }
    return length;
}

// Moves on only after a match. No caller expects a NUL, so the pointer cannot pass the end of the
// format.
bool skip(const char*& format, char expected) {
    if (*format != expected) {
        return false;
    }
    ++format;
    return true;
}

// Wraps at 32 bits. A width that comes out negative sets no minimum.
int32_t read_decimal(const char*& format) {
    // Unsigned, so that overflow is defined: 4294967290 becomes -6. Without digits the result is
    // 0.
    uint32_t number = 0;
    for (; *format >= '0' && *format <= '9'; ++format) {
        number = number * 10 + static_cast<uint32_t>(*format - '0');
    }
    return static_cast<int32_t>(number);
}

// Reads what stands between the "%" and the conversion character.
Conversion read_conversion(const char*& format) {
    Conversion conversion;
    // The order is fixed. In "%0-5d" the zero is taken, the width stays 0 and "-" is left as the
    // conversion character, so "-5d" is printed and no argument is used.
    skip(format, 'l');
    conversion.left_adjust = skip(format, '-');
    conversion.pad = skip(format, '0') ? '0' : ' ';
    conversion.width = read_decimal(format);
    if (skip(format, '.')) {
        // Read only to get past the digits.
        read_decimal(format);
    }
    return conversion;
}

// 0 for a character that is no number conversion.
uint32_t number_base(char letter) {
    switch (letter) {
    case 'b':
        return 2;
    case 'o':
    case 'O':
        return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
        return 10;
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

void send_number(WorkBuffer& buffer, const Conversion& conversion, char letter, uint32_t word) {
    const bool negative = (letter == 'd' || letter == 'D') && static_cast<int32_t>(word) < 0;
    // Negating the unsigned word also works for the lowest value: 0x80000000 stays as it is, which
    // is the magnitude 2147483648.
    const int32_t length =
        format_number(buffer, negative ? 0 - word : word, number_base(letter), negative,
                      conversion.width, conversion.left_adjust, conversion.pad, letter == 'X');
    require_fit(length);
    send(buffer, length);
}

// Text is filled with spaces, whatever the pad character.
void send_text(WorkBuffer& buffer, const Conversion& conversion, const char* text,
               int32_t text_length) {
    const int32_t length = conversion.width > text_length ? conversion.width : text_length;
    require_fit(length);
    // The text's first position: a width of 5 and 2 characters give 3, so positions 0 to 2 become
    // spaces.
    const int32_t start = conversion.left_adjust ? 0 : length - text_length;
    for (int32_t i = 0; i < length; ++i) {
        buffer[i] = i >= start && i < start + text_length ? text[i - start] : ' ';
    }
    send(buffer, length);
}

}  // namespace

void lp_Print(const char* format, const ArgumentWord* arguments) {
    WorkBuffer buffer;
    for (;;) {
        const int32_t run = length_up_to(format, '%');
        require_fit(run);
        send(format, run);
        format += run;
        if (!skip(format, '%')) {
            break;
        }

        const Conversion conversion = read_conversion(format);
        const char letter = *format;
        if (letter == '\0') {
            // The format ended inside a conversion, as in "50%". The pointer stays on the NUL,
            // where the next round finds an empty run and leaves the loop; stepping on would read
            // past the end.
            continue;
        }
        if (number_base(letter) != 0) {
            send_number(buffer, conversion, letter, static_cast<uint32_t>(*arguments++));
        } else if (letter == 'c') {
            const auto character = static_cast<char>(*arguments++);
            send_text(buffer, conversion, &character, 1);
        } else if (letter == 's') {
            const auto* text = reinterpret_cast<const char*>(*arguments++);
            send_text(buffer, conversion, text, length_up_to(text, '\0'));
        } else {
            // This also handles "%%", whose second "%" is sent as itself.
            send(format, 1);
        }
        ++format;
    }
    send(end_of_format, 1);
}
