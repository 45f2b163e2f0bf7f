/*
 * Starts the raw image at several addresses and checks that the startup code sets up coprocessor
 * 0, moves the image to 0x82000000 if it is elsewhere, clears eight words and sets the stack
 * pointer. Each case compares the traced instructions, the order of the stores and the resulting
 * memory, then boots the kernel from that state.
 */
#include "tests/image/support.h"

namespace {

SystemTrace::Events coprocessor_setup(uint32_t status) {
    return {"mtc0 18 0x00000000",
            "mtc0 19 0x00000000",
            "mtc0 13 0x00000000",
            "mtc0 12 " + hex(status),
            "ehb",
            "mtc0 9 0x00000000",
            "mtc0 11 0x00000000",
            "ehb"};
}

TEST(Startup, ReachesTheLinkBaseFromAnyAllowedAddress) {
    const Bytes kernel = sample_data(3000);
    const Image image = Image::of_payload(payload_of(kernel));
    const Bytes raw = image.raw();
    // Whole cache lines plus 0x80000: an image of 0x2001 bytes gives 0x2020 + 0x80000 = 0x82020.
    const uint32_t range = (static_cast<uint32_t>(raw.size()) + 31) / 32 * 32 + 0x80000;
    const uint32_t words = 0x82000000 + range;

    const struct {
        const char* name;
        // At 0x82000000 - range the source ends just where the destination begins, and at words it
        // begins just where the destination ends.
        uint32_t address;
        // Bit 28 gets set, the low five bits are cleared and the rest stays: 0x0040FF01 becomes
        // 0x1040FF00.
        uint32_t status_before;
        uint32_t status_after;
    } cases[] = {
        {"the file's own address", 0x80001000, 0x00400004, 0x10400000},
        {"the link base", 0x82000000, 0x0040FF01, 0x1040FF00},
        {"the highest below it", 0x82000000 - range, 0, 0x10000000},
        {"the lowest above it", words, 0x1040FF1F, 0x1040FF00},
        {"through KSEG1", 0xA0100004, 0xE0000002, 0xF0000000},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const bool moves = test.address != 0x82000000;
        Board board(test_ram_size);
        load_raw_image(board, raw, test.address, test_arguments);
        board.set(UC_MIPS_REG_CP0_STATUS, test.status_before);
        // Saved before the run, because an image loaded at words loses its first 32 bytes when the
        // eight words are cleared.
        const Bytes source = copy_of_ram(board, test.address, range);
        SystemTrace trace(board, image, test.address);
        std::vector<uint32_t> stores;
        board.watch_stores([&](Board::Access store) { stores.push_back(store.address); });

        ASSERT_TRUE(run_startup(board, image));

        SystemTrace::Events events = coprocessor_setup(test.status_after);
        if (moves) {
            const SystemTrace::Events walk = SystemTrace::cache_walk(0x82000000, words);
            events.insert(events.end(), walk.begin(), walk.end());
            events.emplace_back("sync");
        }
        EXPECT_EQ(trace.take(), events);

        std::vector<uint32_t> expected_stores;
        // At the link base nothing is copied, so the stores begin with the eight words.
        for (uint32_t word = moves ? 0x82000000 : words; word < words + 32; word += 4) {
            expected_stores.push_back(word);
        }
        EXPECT_EQ(stores, expected_stores);
        EXPECT_TRUE(copy_of_ram(board, 0x82000000, range) == source);
        EXPECT_EQ(words_at(board, words, 8), std::vector<uint32_t>(8));
        EXPECT_EQ(board.get(UC_MIPS_REG_SP), words + 0x2010);

        expect_boot(board, kernel);
        EXPECT_EQ(board.get(UC_MIPS_REG_CP0_STATUS), test.status_after);
    }
}

}  // namespace
