/*
 * Runs whole images on an emulated board and checks what they leave in memory. The first four
 * tests boot a kernel through expect_boot, and the last calls the formatter inside the image.
 * Expected addresses come from the kernel's place at 0x80001000, the loader's link base 0x82000000
 * and the image's symbols. Memory copies and watches must be taken before the run, since the
 * result is held against them.
 */
#include <algorithm>
#include <cstring>
#include <set>

#include "tests/image/support.h"

namespace {

TEST(Boot, DecodesOverTheLoadedFileAndHandsOff) {
    const Bytes kernel = sample_data(200'001);
    const Image image = Image::of_kernel(kernel);
    Board board(test_ram_size);
    image.load(board);
    const Bytes below = copy_of_ram(board, 0x80000000, 0x1000);
    // Reaches from the kernel's end up to 0x82000000.
    const Bytes behind = copy_of_ram(board, 0x80001000 + 200'001, 0x01FFF000 - 200'001);

    expect_boot(board, kernel);

    EXPECT_TRUE(copy_of_ram(board, 0x80000000, below.size()) == below);
    EXPECT_TRUE(copy_of_ram(board, 0x80001000 + 200'001, behind.size()) == behind);
    EXPECT_TRUE(contains(image.make_output(), " 200001 bytes\nImage: "));
    EXPECT_TRUE(contains(image.make_output(),
                         " " + std::to_string(image.raw().size()) + " bytes\nRAM needed: "));
    const uint32_t data = image.symbol("payload_start") + 13;
    const uint32_t words = image.symbol("payload_remaining");
    // Eight adjacent words: bytes left, cursor, lc, lp, pb, workspace, kernel size and load
    // address. The first two still describe all the compressed data, since decoding leaves them
    // alone.
    EXPECT_EQ(words_at(board, words, 8),
              (std::vector<uint32_t>{image.symbol("image_end") - data, data, 1, 2, 2,
                                     words + 0x2020, 200'001, 0x80001000}));
}

TEST(Boot, KeepsToItsOwnMemoryAndTakesEachByteOnceInOrder) {
    const Bytes kernel = sample_data(20'000);
    Bytes payload = payload_of(kernel);
    const size_t stream_size = payload.size();
    // Reading any of these extra bytes would push next_input past stream_size.
    payload.resize(stream_size + 16);
    const Image image = Image::of_payload(payload);
    const uint32_t payload_start = image.symbol("payload_start");
    const uint32_t words = image.symbol("bss_start");
    const uint32_t initial_sp = words + 0x2010;
    const uint32_t workspace = words + 0x2020;

    // From the link base, so that no relocation muddles the picture.
    Board board(test_ram_size);
    load_raw_image(board, image.raw(), 0x82000000, test_arguments);
    uint32_t next_input = payload_start;
    uint32_t next_output = 0x80001000;
    uint32_t next_cell = workspace;
    uint32_t lowest_on_stack = initial_sp;
    std::vector<std::string> strays;
    // True for the variables, the stack and cells that have been set. A cell from next_cell on is
    // a stray, so none can be read before its first store.
    const auto is_variable = [&](Board::Access access) {
        return (access.address >= words && access.address < initial_sp) ||
               (access.address >= workspace && access.address < next_cell && access.size == 4);
    };
    board.watch_loads([&](Board::Access load) {
        // Input counts only at next_input, so a payload byte read twice or ahead of its turn is a
        // stray. Output may be read back once written, as matches need.
        if (load.address == next_input && load.size == 1) {
            ++next_input;
        } else if (!is_variable(load) && load.address != 0x9E000C14 &&
                   !(load.address >= 0x80001000 && load.address < next_output) &&
                   !(load.address >= 0x82000000 && load.address < payload_start)) {
            strays.push_back("load " + hex(load.address));
        }
    });
    board.watch_stores([&](Board::Access store) {
        if (store.address == next_output && store.size == 1) {
            ++next_output;
        } else if (store.address == next_cell && store.size == 4) {
            next_cell += 4;
        } else if (!is_variable(store) && store.address != 0x9E000C00) {
            strays.push_back("store " + hex(store.address));
        } else if (store.address >= words + 32) {
            // The first 32 bytes are the eight variables. Stores to the workspace and the UART get
            // here too, but they lie above initial_sp, so the minimum ignores them.
            lowest_on_stack = std::min(lowest_on_stack, store.address);
        }
    });

    expect_boot(board, kernel);

    EXPECT_EQ(strays, std::vector<std::string>{});
    EXPECT_LE(next_input - payload_start, stream_size);
    EXPECT_EQ(next_output - 0x80001000, kernel.size());
    // With lc + lp = 3 there are 1846 + (768 << 3) = 7990 cells of 4 bytes.
    EXPECT_EQ(next_cell - workspace, 31'960U);
    EXPECT_LT(lowest_on_stack, initial_sp - 256) << "the work buffer alone is deeper than that";
    EXPECT_LE(initial_sp - lowest_on_stack, 1024U);
    RecordProperty("stack_bytes", static_cast<int>(initial_sp - lowest_on_stack));
}

TEST(Boot, TakesAnyPropertiesAndIgnoresTheDictionaryAndTheHighSizeWord) {
    const struct {
        uint8_t byte;
        lzma::Properties properties;
        uint32_t workspace_size;
    } cases[] = {
        {0, {0, 0, 0}, 10'456},
        {0x5D, {3, 0, 2}, 31'960},
        {224, {8, 4, 4}, 12'590'296},
    };
    // Both bytes of 0x80FF have their top bit set, so reading them as signed would spoil the size.
    const Bytes kernel = sample_data(0x80FF);
    for (const auto& test : cases) {
        SCOPED_TRACE(int{test.byte});
        // The high size word is all ones and the dictionary size is 1; neither may have an effect.
        const Image image = Image::of_payload(with_header(
            test.byte, 0xFFFFFFFF000080FF, encode_with_sdk(kernel, test.properties), 1));
        const uint32_t end = image.symbol("decoder_workspace") + test.workspace_size;
        Board board(test_ram_size);
        image.load(board);
        const Bytes behind = copy_of_ram(board, end, 0x1000);

        expect_boot(board, kernel);

        const auto [lc, lp, pb] = test.properties;
        EXPECT_EQ(words_at(board, image.symbol("decoder_props"), 3), (std::vector{lc, lp, pb}));
        // The workspace runs right up to end: its last cell must hold an 11-bit probability, and
        // the memory behind it must be unchanged.
        EXPECT_LT(words_at(board, end - 4, 1)[0], 2048U);
        EXPECT_TRUE(copy_of_ram(board, end, 0x1000) == behind);
        EXPECT_TRUE(
            contains(image.make_output(), " " + std::to_string(end - 0x80000000) + " bytes"));
    }
}

TEST(Boot, TheLargestKernelLeavesTheLoaderIntact) {
    Bytes kernel = sample_data(0x1000);
    // With the sample's 0x1000 bytes this makes 0x01FFF000, which fills RAM from 0x80001000 right
    // up to the loader.
    kernel.insert(kernel.begin(), 0x01FFE000, 0x5A);
    const Image image = Image::of_kernel(kernel);
    Board board(test_ram_size);
    image.load(board);

    expect_boot(board, kernel);

    const Bytes raw = image.raw();
    EXPECT_TRUE(copy_of_ram(board, 0x82000000, raw.size()) == raw);
}

TEST(Boot, TheImageHoldsTheWholeFormatGrammar) {
    const Image image = Image::of_kernel({0});
    Board board(test_ram_size);
    image.load(board);
    // lp_Print is entered at its link address below, so startup must have put the loader there.
    ASSERT_TRUE(run_startup(board, image));

    // The string hi starts at offset 34, where the second argument points. The last conversion is
    // wider than 256 and so ends the run, with the loader spinning.
    const Bytes format = bytes_of({"%05d|%-4s|%3c|%b|%X|%o|%u%%|%257d\0hi\0", 37});
    const uint32_t arguments[] = {-42U, 0x81000000 + 34, 0xE9, 5, 0xABC, 8, 0x80000000, 1};
    std::ranges::copy(format, board.ram(0x81000000, format.size()).begin());
    std::memcpy(board.ram(0x81000100, sizeof arguments).data(), arguments, sizeof arguments);
    board.set(UC_MIPS_REG_A0, 0x81000000);
    // The arguments lie in memory as consecutive words, in the order the format takes them.
    board.set(UC_MIPS_REG_A1, 0x81000100);
    board.set(UC_MIPS_REG_PC, image.symbol("lp_Print"));

    std::set<uint32_t> stored;
    board.uart().listen([&](uint32_t word) { stored.insert(word); });

    EXPECT_EQ(board.run(1'000'000).kind, Stop::Kind::spinning);
    // The character 0xE9 reaches the UART sign-extended to a whole word.
    EXPECT_TRUE(stored.contains(0xFFFFFFE9));
    EXPECT_EQ(board.uart().line(),
              "-0042|hi  |  \xE9|101|ABC|10|2147483648%|fatal error in lp_Print!");
}

}  // namespace
