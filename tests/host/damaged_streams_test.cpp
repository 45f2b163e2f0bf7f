/*
 * Feeds the decoder spoilt streams. One test overwrites and cuts an encoder's output at random and
 * asks only that decoding stays in bounds and ends; the other cuts a stream built symbol by symbol
 * at every length and knows which output bytes must appear. Both generators have fixed seeds, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/host/decoding.h"

namespace {

// The sanitizers are the judges here, and the loop's coming to an end.
TEST(DamagedStreams, StayWithinTheirBuffers) {
    const Bytes data = sample_data(3000);
    std::mt19937 random(2);
    int successes = 0;
    int errors = 0;
    for (const lzma::Properties properties : {lzma::Properties{0, 0, 0}, {1, 2, 2}, {4, 1, 4}}) {
        const Bytes intact = encode_with_sdk(data, properties);
        for (int round = 0; round < 2000; ++round) {
            Bytes stream = intact;
            const size_t start = random() % stream.size();
            const size_t count = std::min<size_t>(1 + random() % 8, stream.size() - start);
            std::fill_n(&stream[start], count, round % 4 == 0 ? 0xFF : random());
            if (round % 3 == 0) {
                stream.resize(random() % stream.size());
            }
            // Sizes from 0 to 3999 lie on both sides of the data's 3000 bytes.
            ++(decode(stream, random() % 4000, properties).success ? successes : errors);
        }
    }
    EXPECT_GT(successes, 0);
    EXPECT_GT(errors, 0);
}

// A symbol decoded from made-up input often comes out right by luck. So the bytes written are held
// against the symbols whose input was really there.
TEST(DamagedStreams, TruncationWritesOnlyWhatTheInputHeld) {
    std::mt19937 random(3);
    StreamWriter writer;
    // Maps input bytes needed to output bytes settled by them. A symbol that needs no further byte
    // overwrites the entry with its larger size, and the entry for 0 gives every length a
    // predecessor.
    std::map<size_t, size_t> produced_by_input_taken{{0, 0}};
    size_t size = 0;
    for (int symbol = 0; symbol < 400; ++symbol) {
        const auto length = static_cast<uint32_t>(2 + random() % 20);
        // Literals come first, because the match distance below is taken modulo size and a repeat
        // needs a byte to copy.
        switch (symbol < 2 ? 0 : random() % 4) {
        case 0:
            writer.literals(std::string(1, static_cast<char>('a' + random() % 26)));
            size += 1;
            break;
        case 1:
            writer.short_repeat();
            size += 1;
            break;
        case 2:
            writer.repeat(length);
            size += length;
            break;
        default:
            writer.match(1 + random() % size, length);
            size += length;
        }
        // A spare last byte decides no symbol, so it is not counted as needed.
        produced_by_input_taken[writer.finish().size() - writer.ends_in_spare_byte()] = size;
    }

    const Bytes stream = writer.finish();
    const Decoded whole = decode(stream, size);
    ASSERT_TRUE(whole.success);
    for (size_t length = 0; length < stream.size(); ++length) {
        Bytes expected = whole.output;
        // Takes the last entry not above length: with entries at 6 and 8, a cut to 7 bytes counts
        // as 6.
        expected.resize(std::prev(produced_by_input_taken.upper_bound(length))->second);
        expected.resize(size, unwritten);
        const Decoded cut = decode(std::span(stream).first(length), size);
        EXPECT_FALSE(cut.success) << length;
        EXPECT_TRUE(cut.output == expected) << length;
    }
}

}  // namespace
