/*
 * Feeds the loader payloads that it must refuse, and checks that it prints the right message and
 * then spins. Each case runs the startup code, copies the RAM at the kernel's address, and lets
 * the loader go on until it stops.
 */
#include "tests/image/support.h"

namespace {

TEST(Halt, SaysWhyAndNeverEntersTheKernel) {
    const std::string bad_properties = "Incorrect LZMA stream properties!\n\r";
    const std::string too_large = "Kernel too large!\n\r";
    const std::string data_error = "Decompressing kernel... failed, data error!\n\r";
    const Bytes good = StreamWriter().literals("kernel").finish();
    const struct {
        const char* name;
        Bytes payload;
        std::string message;
        // What the decoder stores before it meets the error. In "distance too far" a match at
        // distance 3 follows two literals, so just "ab" reaches RAM.
        std::string written;
    } cases[] = {
        {"properties 225", with_header(225, 6, good), bad_properties, ""},
        {"properties come before the size", with_header(255, UINT64_MAX, good), bad_properties, ""},
        {"one byte too large", with_header(0, 0x01FFF001, good), too_large, ""},
        {"size not stated", with_header(0, UINT64_MAX, good), too_large, ""},
        {"header alone", with_header(0, 0, {}), data_error, ""},
        {"input runs out", with_header(0, 100, good), data_error, "kernel"},
        {"distance too far", with_header(0, 9, StreamWriter().literals("ab").match(3, 2).finish()),
         data_error, "ab"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Image image = Image::of_payload(test.payload);
        Board board(test_ram_size);
        image.load(board);
        SystemTrace trace(board, image, 0x80001000);
        ASSERT_TRUE(run_startup(board, image));
        // Drops the startup code's events, so that the later take shows only what the loader did.
        trace.take();
        // Copied after startup, because the boot file itself was loaded at this address.
        Bytes expected = copy_of_ram(board, 0x80001000, 0x1000);
        std::copy(test.written.begin(), test.written.end(), expected.begin());

        EXPECT_EQ(run_to_kernel(board).kind, Stop::Kind::spinning);

        EXPECT_EQ(board.uart().line(), banner + test.message + "\n\rSystem halted!\n\r");
        EXPECT_TRUE(board.uart().drained());
        EXPECT_EQ(trace.take(), SystemTrace::Events{});
        EXPECT_EQ(copy_of_ram(board, 0x80001000, 0x1000), expected);
    }
}

}  // namespace
