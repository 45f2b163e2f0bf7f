/*
 * Decodes what two other encoders write, with all 225 properties bytes and then over data long
 * enough for far matches.
 */
#include <gtest/gtest.h>

#include "tests/host/decoding.h"

namespace {

TEST(ForeignStreams, DecodeWithEveryPropertiesByte) {
    const Bytes data = sample_data(12'000);
    for (uint32_t byte = 0; byte < 225; ++byte) {
        SCOPED_TRACE(byte);
        // Worked out in another way than in split_properties, whose result the decoder gets: 109
        // gives 1, 12 % 5 = 2, and 2.
        const lzma::Properties given{.lc = byte % 9, .lp = byte / 9 % 5, .pb = byte / 45};
        // liblzma takes lc + lp only up to 4.
        const auto encode = given.lc + given.lp <= 4 ? encode_with_liblzma : encode_with_sdk;
        const Decoded decoded =
            decode(encode(data, given), data.size(), lzma::split_properties(byte));
        EXPECT_TRUE(decoded.success);
        EXPECT_TRUE(decoded.output == data);
    }
}

TEST(ForeignStreams, DecodeWithFarDistances) {
    const Bytes data = sample_data(1'000'000);
    for (const auto encode : {encode_with_liblzma, encode_with_sdk}) {
        const Decoded decoded = decode(encode(data, {1, 2, 2}), data.size(), {1, 2, 2});
        EXPECT_TRUE(decoded.success);
        EXPECT_TRUE(decoded.output == data);
    }
}

}  // namespace
