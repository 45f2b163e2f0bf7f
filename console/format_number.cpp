#include "console/format_number.h"

namespace {

char digit_character(uint32_t digit, bool upper_case) {
    if (digit < 10) {
        return static_cast<char>('0' + digit);
    }
    return static_cast<char>((upper_case ? 'A' : 'a') + digit - 10);
}

void reverse(char* text, int32_t length) {
    for (int32_t left = 0, right = length - 1; left < right; ++left, --right) {
        const char moved = text[left];
        text[left] = text[right];
        text[right] = moved;
    }
}

}  // namespace

// Division yields the last digit first, so the field is built back to front and then turned round.
int32_t format_number(char* work_buffer, uint32_t value, uint32_t base, bool negative,
                      int32_t width, bool left_adjust, char pad, bool upper_case) {
    int32_t count = 0;
    do {
        work_buffer[count++] = digit_character(value % base, upper_case);
        value /= base;
    } while (value != 0);
    if (negative) {
        work_buffer[count++] = '-';
    }

    const int32_t length = count < width ? width : count;
    if (length > work_buffer_size) {
        return length;
    }

    for (int32_t i = count; i < length; ++i) {
        work_buffer[i] = left_adjust ? ' ' : pad;
    }
    if (!left_adjust && negative && pad == '0') {
        // The sign goes ahead of the zeros: "-0042", not "00-42".
        work_buffer[count - 1] = '0';
        work_buffer[length - 1] = '-';
    }
    reverse(work_buffer, left_adjust ? count : length);
    return length;
}
