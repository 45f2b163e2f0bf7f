/*
 * Runs the console's formatting on the host and compares what reaches the UART. The two functions
 * at the end take the hardware's place: uart_put_byte appends each word to sent, and spin_forever
 * throws Stopped, which print catches and marks in its result. All tests share sent, so it is
 * cleared before each call under test.
 */
#include <gtest/gtest.h>

#include "console/hardware.h"
#include "console/printf.h"
#include "console/write.h"

using namespace std::string_literals;

namespace {

std::vector<int32_t> sent;

struct Stopped {};

const std::string fatal = "fatal error in lp_Print!<stopped>";

template <typename... Arguments>
std::string print(const std::string& format, Arguments... arguments) {
    sent.clear();
    try {
        console_printf(format.c_str(), arguments...);
        return {sent.begin(), sent.end()};
    } catch (Stopped) {
        return std::string(sent.begin(), sent.end()) + "<stopped>";
    }
}

template <typename Argument>
struct Case {
    std::string format;
    Argument argument;
    std::string output;
};

template <typename Argument>
void expect_outputs(std::initializer_list<Case<Argument>> cases) {
    for (const auto& test : cases) {
        EXPECT_EQ(print(test.format, test.argument), test.output) << test.format;
    }
}

// The parts have a fixed order: l, minus, zero, width, precision. Whatever comes out of turn is
// taken as the conversion, and an unknown conversion prints itself and takes no argument, so %0-5d
// gives -5d. A precision is read but has no effect, and a format that ends inside a specification
// prints nothing for it.
TEST(Format, Grammar) {
    expect_outputs<int>({
        {"", 7, ""},
        {"%%abc", 7, "%abc"},
        {"%-05.3%", 7, "%"},
        {"%q%i%p%B%C%S%d", 7, "qipBCS7"},
        {"[%l-5d]", 7, "[7    ]"},
        {"%-ld %5ld %llx", 7, "ld ld lx"},
        {"%0005d", 7, "00007"},
        {"%0-5d", 7, "-5d"},
        {"[%5.3d]", 7, "[    7]"},
        {"[%5.5.5d]", 7, "[.5d]"},
        {"abc%", 7, "abc"},
        {"%-0", 7, ""},
        {"%5.", 7, ""},
        {"%l", 7, ""},
    });
    EXPECT_EQ(print("%d %s %c %x %d", 1, "two", '3', 4U, int8_t{-5}), "1 two 3 4 -5");
}

// The width ends up as a signed 32-bit number, so 2147483648 turns negative and pads nothing.
TEST(Format, Numbers) {
    expect_outputs<uint32_t>({
        {"%05d", -42U, "-0042"},
        {"[%-05D]", -42U, "[-42  ]"},
        {"%d", 0x80000000, "-2147483648"},
        {"%u", 0x80000000, "2147483648"},
        {"%U", 0xFFFFFFFF, "4294967295"},
        {"%x", 0xABCDEF12, "abcdef12"},
        {"%X", 0xABCDEF12, "ABCDEF12"},
        {"%o", 0xFFFFFFFF, "37777777777"},
        {"%O", 8, "10"},
        {"%b", 5, "101"},
        {"%08x", 0x1000, "00001000"},
        {"%2147483648d", 7, "7"},
    });
}

// %c takes the low byte, 0x41 of 0x141. Widths wrap at 32 bits, so 4294967301 counts as 5. A zero
// character alone sends nothing, yet it goes out when padding makes its piece longer.
TEST(Format, CharactersAndStrings) {
    expect_outputs<int>({
        {"%c", 0x141, "A"},
        {"[%03c]", 'A', "[  A]"},
        {"[%-3c]", 'A', "[A  ]"},
        {"a%cb", 0, "ab"},
        {"%2c", 0, " \0"s},
        {"%-2c", 0, "\0 "s},
        {"a\n%cb", '\n', "a\n\r\n\rb"},
        {"[%4294967301c]", 'A', "[    A]"},
        {"[%2147483648c]", 'A', "[A]"},
        {"[%-4294967295c]", 'A', "[A]"},
    });
    expect_outputs<const char*>({
        {"[%s]", "", "[]"},
        {"[%-3s]", "", "[   ]"},
        {"[%3.2s]", "hello", "[hello]"},
        {"[%08s]", "hello", "[   hello]"},
        {"[%-8s]", "50%d", "[50%d    ]"},
        {"[%4294967295s]", "hello", "[hello]"},
    });
}

// The limit is on each piece and not on the line, so literals of 256 bytes pass on both sides of a
// number. Pieces before the one that is too long have already been sent, as ab1 shows.
TEST(Format, NoPieceIsLongerThan256Bytes) {
    const std::string spaces(255, ' ');
    const std::string longest(256, 'x');
    const std::string too_long(257, 'x');
    expect_outputs<int>({
        {"%256d", 1, spaces + "1"},
        {"%257d", 1, fatal},
        {"%-2147483647d", 1, fatal},
        {"%-256c", 'A', "A" + spaces},
        {"%257c", 'A', fatal},
        {longest + "%d" + longest, 1, longest + "1" + longest},
        {"ab%d" + too_long, 1, "ab1" + fatal},
    });
    expect_outputs<const char*>({
        {"%s", longest.c_str(), longest},
        {"%s", too_long.c_str(), fatal},
        {"%257s", "x", fatal},
    });
}

// Bytes are sign-extended, so 0x80 goes out as -0x80. In the fifth case three bytes yield five
// words, one carriage return more for each line feed, and the x lies beyond the count.
TEST(ConsoleWrite, SendsSignedWordsAndReturnsAfterLineFeeds) {
    const struct {
        const char* buffer;
        int32_t count;
        std::vector<int32_t> words;
    } cases[] = {
        {nullptr, 0, {}},
        {nullptr, -1, {}},
        {"\0", 1, {}},
        {"\0\0", 2, {0, 0}},
        {"\r\n\nx", 3, {0x0D, 0x0A, 0x0D, 0x0A, 0x0D}},
        {"\x7F\x80\xFF", 3, {0x7F, -0x80, -1}},
    };
    for (const auto& test : cases) {
        sent.clear();
        console_write(0, test.buffer, test.count);
        EXPECT_EQ(sent, test.words);
    }
}

}  // namespace

void uart_put_byte(int32_t character) {
    sent.push_back(character);
}

// The exception leaves the formatter at the point where the board would spin for good.
void spin_forever() {
    throw Stopped{};
}
