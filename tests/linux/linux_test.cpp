// Boots the image that make test-linux has just packed.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "board/first_stage.h"

namespace {

TEST(Linux, StartsWithTheFirstStagesCommandLine) {
    const std::string command_line = "console=ttyS0,57600 vantrel.from=first-stage";
    const Bytes kernel = read_file("build/linux/kernel.bin");
    Board board;
    load_boot_image_file(board, ElfFile("build/linux/loader.elf"),
                         place_command_line(board, command_line));

    // A few lines further on Linux takes an exception, which the emulator cannot deliver.
    std::string line;
    // Bytes gather in line until a newline, which clears it unless it ends the command line. That
    // one stays for the check after the run, so a line split over many bytes is still seen whole.
    board.uart().listen([&](uint32_t word) {
        const auto byte = static_cast<char>(word);
        std::cout << byte << std::flush;
        if (byte != '\n') {
            line += byte;
        } else if (line.starts_with("Kernel command line:")) {
            board.stop("Linux has printed its command line");
        } else {
            line.clear();
        }
    });

    const Stop loader = run_to_kernel(board);
    ASSERT_EQ(loader.kind, Stop::Kind::arrived) << loader.reason;
    // Compared while the kernel has yet to run, because Linux writes to its own data once it
    // starts and the copy in RAM would no longer equal the file.
    EXPECT_TRUE(std::ranges::equal(board.ram(0x80001000, kernel.size()), kernel));

    board.open_soc();
    const Stop stop = board.run(500'000'000);
    // Only the listener's stop passes, so a run that ends for another reason fails here and prints
    // that reason.
    ASSERT_EQ(stop.kind, Stop::Kind::asked) << stop.reason;
    EXPECT_NE(board.uart().line().find("Linux version 6.1."), std::string::npos);
    EXPECT_NE(line.find(command_line), std::string::npos);
}

}  // namespace
