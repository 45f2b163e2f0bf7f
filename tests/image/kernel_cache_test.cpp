/*
 * Checks when, and over which addresses, the loader flushes the caches before it starts the
 * kernel. The serial port's listener empties the trace at each character, which ties events to a
 * place in the output.
 */
#include "tests/image/support.h"

namespace {

TEST(KernelCache, EveryLineOfTheKernelIsFlushedBetweenTheLastTwoMessages) {
    const struct {
        uint32_t size;
        // In {100, 1, 4} the stream ends after one byte, but the stated 100 bytes cover (100 + 31)
        // / 32 = 4 lines.
        uint32_t content;
        uint32_t lines;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {32, 32, 1}, {33, 33, 2}, {100, 1, 4}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.size);
        const std::string kernel(test.content, 'k');
        const Image image = Image::of_payload(
            with_header(0, test.size, StreamWriter().literals(kernel).end_marker().finish()));
        Board board(test_ram_size);
        load_raw_image(board, image.raw(), 0x82000000, test_arguments);
        SystemTrace trace(board, image, 0x82000000);
        ASSERT_TRUE(run_startup(board, image));
        trace.take();

        SystemTrace::Events between;
        board.uart().listen([&](uint32_t) {
            // The S begins "Starting", so these events came after the line break that follows
            // "done!".
            if (board.uart().line().ends_with("done!\n\rS")) {
                between = trace.take();
            } else {
                EXPECT_EQ(trace.take(), SystemTrace::Events{});
            }
        });
        expect_boot(board, bytes_of(kernel));

        EXPECT_EQ(between, SystemTrace::cache_walk(0x80001000, 0x80001000 + 32 * test.lines));
        EXPECT_EQ(trace.take(), SystemTrace::Events{});
    }
}

}  // namespace
