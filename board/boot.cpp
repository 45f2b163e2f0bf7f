// Boots a boot image file on the emulated board, with the console on standard output.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/first_stage.h"

namespace {

// A few seconds of emulation.
constexpr uint64_t kernel_budget = 500'000'000;

// Runs the loader and then the kernel on one board, as two separate runs. A loader that never
// reaches the kernel is an error, but the kernel's run may end for whatever reason, which is just
// printed.
void boot(const std::string& path) {
    const ElfFile file(path);
    Board board;
    board.uart().listen([](uint32_t word) {
        std::putchar(static_cast<uint8_t>(word));
        // Flushed for each byte, so that text shows as it is sent, even without a newline.
        std::fflush(stdout);
    });
    load_boot_image_file(board, file, place_command_line(board, "console=ttyS0,57600"));

    const Stop loader = run_to_kernel(board);
    if (loader.kind != Stop::Kind::arrived) {
        throw FileError(path, "the kernel was never entered: " + loader.reason +
                                  "; README.md has the cure for each console message");
    }
    // Read before the second run, which adds to the same counter.
    const uint64_t loader_instructions = board.instructions();

    // Opened only now, so that a loader which touches other devices is still caught.
    board.open_soc();
    const Stop kernel = board.run(kernel_budget);
    std::printf("\nThe kernel was entered after %" PRIu64 " instructions.\n", loader_instructions);
    std::printf("The run is over: %s.\n", kernel.reason.c_str());
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 2) {
        throw std::runtime_error("usage: boot BOOT_IMAGE_FILE");
    }
    boot(argv[1]);
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
}
