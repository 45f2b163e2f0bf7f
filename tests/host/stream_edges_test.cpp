/*
 * Tries the decoder where a stream, a match or the output comes to its end. Streams are built
 * symbol by symbol, and expect_decoding compares the outcome and the whole output, so a byte
 * written too many shows even where decoding fails.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/host/decoding.h"

namespace {

StreamWriter text(std::string_view literals) {
    return StreamWriter().literals(literals);
}

// The size to decode is that of `output`, whose dots are bytes that must not be written.
void expect_decoding(const Bytes& stream, bool success, const std::string& output) {
    const Decoded decoded = decode(stream, output.size());
    EXPECT_EQ(decoded.success, success);
    EXPECT_EQ(std::string(decoded.output.begin(), decoded.output.end()), output);
}

// A full output ends decoding, so a bad match behind the size is not noticed. Distance 0xFFFFFFFF
// is still an ordinary one, and too far; only the next value is the end marker. A repeat before
// any match goes back by 1, so in the far cases "ab" and a repeat of 200 make 202 bytes: distance
// 202 reaches the a, and 203 reaches nothing.
TEST(StreamEdges, EndsAndDistances) {
    const struct {
        const char* name;
        StreamWriter stream;
        bool success;
        std::string output;
    } cases[] = {
        {"size 0", text(""), true, ""},
        {"size below the content", text("abcdef"), true, "abc"},
        {"size above the content", text("abc"), false, "abc..."},
        {"early end marker", text("ab").end_marker(), true, "ab..."},
        {"end marker alone", text("").end_marker(), true, "..."},
        {"end marker behind the size", text("ab").end_marker(), true, "ab"},
        {"bad match behind the size", text("ab").match(9, 2), true, "ab"},
        {"one short of the end marker", text("ab").match(0xFFFFFFFF, 2), false, "ab.."},
        {"distance equal to the output", text("abc").match(3, 4), true, "abcabca"},
        {"distance one past it", text("abc").match(4, 4), false, "abc...."},
        {"far distance equal to the output", text("ab").repeat(200).match(202, 2), true,
         "a" + std::string(201, 'b') + "ab"},
        {"far distance one past it", text("ab").repeat(200).match(203, 2), false,
         "a" + std::string(201, 'b') + ".."},
        {"match first", text("").match(1, 2), false, ".."},
        {"repeat first", text("").repeat(2), false, ".."},
        {"short repeat first", text("").short_repeat(), false, "."},
        {"short repeat second", text("a").short_repeat().literals("b"), true, "aab"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expect_decoding(test.stream.finish(), test.success, test.output);
    }
}

// Decodes one stream to every size from 4 to 276. Each expected byte copies the one three back.
TEST(StreamEdges, MatchIsCutAtTheSize) {
    const Bytes stream = text("abc").match(3, 273).finish();
    std::string output = "abc";
    while (output.size() < 3 + 273) {
        output += output[output.size() - 3];
        expect_decoding(stream, true, output);
    }
}

// The range decoder takes five bytes before the first symbol, so with fewer even a size of 0 is an
// error.
TEST(StreamEdges, FiveStartBytesAreNeededWhateverTheSize) {
    for (size_t length = 0; length < 5; ++length) {
        expect_decoding(Bytes(length), false, "");
        expect_decoding(Bytes(length), false, "..");
    }
}

// The first start byte has no influence on the result, and decoding is over at six bytes of
// output, before the nine added ones matter.
TEST(StreamEdges, FirstByteAndTrailingBytesDoNotMatter) {
    Bytes stream = text("abc").match(2, 3).finish();
    stream.front() = 0xFF;
    stream.insert(stream.end(), 9, 0xFF);
    expect_decoding(stream, true, "abcbcb");
}

// After the last symbol the decoder may have to take one more byte. Its value changes nothing, but
// without it decoding fails, although the output is already complete.
TEST(StreamEdges, FinalNormalisationNeedsOneByteOfAnyValue) {
    std::set<std::pair<bool, bool>> seen;
    std::string output;
    for (int i = 0; i < 100; ++i) {
        output += static_cast<char>('a' + i * i % 23);
        for (const bool marker : {false, true}) {
            SCOPED_TRACE(output + (marker ? " and an end marker" : ""));
            const StreamWriter writer = marker ? text(output).end_marker() : text(output);
            // With a marker the size is one more than the text, or the full output would end
            // decoding before the marker is read.
            const std::string expected = output + (marker ? "." : "");
            Bytes stream = writer.finish();
            expect_decoding(stream, true, expected);
            if (writer.ends_in_spare_byte()) {
                stream.back() ^= 0xFF;
                expect_decoding(stream, true, expected);
                stream.pop_back();
                expect_decoding(stream, false, expected);
            }
            seen.insert({marker, writer.ends_in_spare_byte()});
        }
    }
    EXPECT_EQ(seen.size(), 4U) << "both endings must be tried with and without a spare byte";
}

}  // namespace
