/*
 * Checks format_number by the length it returns and by the bytes it leaves in a buffer full of #.
 * No terminator is written, so the returned length is all that marks the end of the field.
 */
#include "console/format_number.h"

#include <gtest/gtest.h>

namespace {

// The sign counts towards the width, so -42 in 6 with zeros is -00042. The width is a minimum:
// 12345 in 3 keeps its five digits, and -5 pads nothing. A left-justified field is filled with
// spaces even if the pad is a zero.
TEST(FormatNumber, WritesTheFieldAndNothingBehindIt) {
    enum Flags { none = 0, negative = 1, left = 2, upper = 4 };
    const struct {
        uint32_t value;
        uint32_t base;
        int32_t width;
        char pad;
        int flags;
        std::string field;
    } cases[] = {
        {0, 10, 0, ' ', none, "0"},
        {0, 10, 0, ' ', negative, "-0"},
        {42, 10, 6, '0', none, "000042"},
        {42, 10, 6, ' ', none, "    42"},
        {42, 10, 6, '0', left, "42    "},
        {42, 10, 6, '0', negative, "-00042"},
        {42, 10, 6, ' ', negative, "   -42"},
        {42, 10, 6, '0', negative | left, "-42   "},
        {42, 10, 3, '0', negative, "-42"},
        {42, 10, 4, '0', negative, "-042"},
        {12345, 10, 3, ' ', none, "12345"},
        {7, 10, -5, ' ', none, "7"},
        {0xFFFFFFFF, 2, 0, ' ', negative, "-" + std::string(32, '1')},
        {0x1A, 16, 8, '0', upper, "0000001A"},
        {35, 36, 0, ' ', none, "z"},
        {0x80000000, 10, 12, '0', negative, "-02147483648"},
        {1, 10, 256, ' ', none, std::string(255, ' ') + "1"},
    };
    for (const auto& test : cases) {
        std::string buffer(300, '#');
        EXPECT_EQ(format_number(buffer.data(), test.value, test.base, (test.flags & negative) != 0,
                                test.width, (test.flags & left) != 0, test.pad,
                                (test.flags & upper) != 0),
                  std::ssize(test.field));
        EXPECT_EQ(buffer, test.field + std::string(300 - test.field.size(), '#'));
    }
}

// The digits go down lowest first with the sign behind them, 24- for -42. At width 257 they stay
// like that, unpadded, though the return value is 257.
TEST(FormatNumber, LeavesAFieldAbove256BytesUnfinished) {
    std::string buffer(300, '#');
    EXPECT_EQ(format_number(buffer.data(), 42, 10, true, 257, false, '0', false), 257);
    EXPECT_EQ(buffer, "24-" + std::string(297, '#'));
}

}  // namespace
