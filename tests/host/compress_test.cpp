/*
 * Holds the payload writer against liblzma, in bytes and in size, and then checks that decodes_to
 * tells the wanted kernel from near misses.
 */
#include "image/compress.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include "tests/streams.h"

namespace {

TEST(Compress, WritesAStandardStreamWithNoEndMarker) {
    const Bytes kernel = sample_data(0x23456);
    const Bytes payload = compress(kernel, [](size_t) {});
    // 0x6D is 109, or 1 + 9 * 2 + 45 * 2: lc 1, lp 2, pb 2. Then come the dictionary size 0x40000
    // and the kernel size, lowest byte first.
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 13),
              (Bytes{0x6D, 0, 0, 4, 0, 0x56, 0x34, 2, 0, 0, 0, 0, 0}));

    EXPECT_LT(payload.size() - 13, encode_with_liblzma(kernel, {1, 2, 2}).size())
        << "the default preset does as well";

    // Told the size, and not told to allow an end marker, liblzma refuses one.
    lzma_options_lzma options{.dict_size = 0x40000, .lc = 1, .lp = 2, .pb = 2};
    options.ext_size_low = 0x23456;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes decoded(kernel.size());
    // The input position starts behind the 13-byte header, and the call advances it.
    size_t taken = 13;
    size_t written = 0;
    EXPECT_EQ(lzma_raw_buffer_decode(filters, nullptr, payload.data(), &taken, payload.size(),
                                     decoded.data(), &written, decoded.size()),
              LZMA_OK);
    EXPECT_EQ(taken, payload.size());
    EXPECT_TRUE(decoded == kernel);
}

TEST(Compress, TheCheckPassesOnlyTheVeryKernel) {
    // The stream ends itself after two bytes, so sizes 1 and 3 both disagree with it. The last
    // case wants a 0 there, which a cleared buffer would hold without any decoding.
    const Bytes stream = StreamWriter().literals("ab").end_marker().finish();
    EXPECT_TRUE(decodes_to(with_header(0, 2, stream), Bytes{'a', 'b'}));
    EXPECT_FALSE(decodes_to(with_header(0, 2, stream), Bytes{'a', 'c'}));
    EXPECT_FALSE(decodes_to(with_header(0, 1, stream), Bytes{'a', 'b'}));
    EXPECT_FALSE(decodes_to(with_header(0, 3, stream), Bytes{'a', 'b', 0}));
}

}  // namespace
