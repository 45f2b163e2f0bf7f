// Boots two images of one kernel, ours and one with the LZMA SDK's decoder, and counts the
// instructions of each one's decoding step.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/first_stage.h"
#include "image/memory_map.h"

namespace {

// The count covers the decoding call alone, while the size is a distance between two link symbols,
// in bytes.
struct Measurement {
    uint64_t instructions;
    uint32_t loader_size;
};

Measurement measure(const std::string& folder, const Bytes& kernel) {
    const std::string path = folder + "/loader.elf";
    // The board runs loader.elf and this file only supplies symbols, so both must come from the
    // same link, or the addresses would not match the running code.
    const ElfFile link(folder + "/loader.debug.elf");
    Board board;
    load_boot_image_file(board, ElfFile(path), {});
    // Each call continues the same boot, so the addresses must be asked for in the order the
    // loader reaches them. The result is the total since the board was made, not the length of
    // this leg.
    const auto run_to = [&](uint32_t address) {
        const Stop stop = board.run(loader_budget, address);
        if (stop.kind != Stop::Kind::arrived) {
            throw FileError(path, "does not boot: " + stop.reason);
        }
        return board.instructions();
    };

    const uint64_t before = run_to(link.symbol("decode_kernel"));
    // The board has stopped ahead of decode_kernel's first instruction, so the register still
    // holds its caller's return address.
    const uint64_t after = run_to(board.get(UC_MIPS_REG_RA));
    run_to(KERNEL_LOAD_ADDRESS);
    // Compared before the kernel's first instruction runs, while nothing but the loader can have
    // changed these bytes.
    if (!std::ranges::equal(board.ram(KERNEL_LOAD_ADDRESS, kernel.size()), kernel)) {
        throw FileError(path, "decodes to other bytes than the kernel's");
    }
    return {after - before, link.symbol("strings_end") - link.symbol("code_start")};
}

double quotient(uint64_t dividend, uint64_t divisor) {
    // Both are converted first, since an integer division would drop the fraction: 7 / 2 has to
    // give 3.5, not 3.
    return static_cast<double>(dividend) / static_cast<double>(divisor);
}

void print_row(const char* decoder, const Measurement& measurement, size_t kernel_size) {
    std::printf("%-10s %14" PRIu64 " %17.2f %18u\n", decoder, measurement.instructions,
                quotient(measurement.instructions, kernel_size), measurement.loader_size);
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) {
        throw std::runtime_error("usage: bench KERNEL OUR_IMAGE_FOLDER SDK_IMAGE_FOLDER");
    }
    const Bytes kernel = read_file(argv[1]);
    const Measurement ours = measure(argv[2], kernel);
    const Measurement sdk = measure(argv[3], kernel);

    std::printf("\nBoth decoders gave the kernel's %zu bytes.\n\n", kernel.size());
    std::printf("%-10s %14s %17s %18s\n", "Decoder", "Instructions", "Per kernel byte",
                "Code and strings");
    print_row("Vantrel", ours, kernel.size());
    print_row("LZMA SDK", sdk, kernel.size());
    std::printf("\nRatio: %.3f\n", quotient(ours.instructions, sdk.instructions));
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
}
