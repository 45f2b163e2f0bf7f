/*
 * Puts an image into the board's RAM and sets the registers it is entered with. Bytes go in
 * through Board::ram(), which throws if they do not fit, and enter() then sets the arguments and
 * the program counter. Nothing executes until the board is run.
 */
#include "board/first_stage.h"

#include <algorithm>
#include <cstring>

#include "image/memory_map.h"

namespace {

// Behind the exception vectors, which a kernel installs early.
constexpr uint32_t argv_address = KSEG0_BASE + 0x800;

void enter(Board& board, uint32_t address, const ArgumentRegisters& arguments) {
    board.set(UC_MIPS_REG_A0, arguments[0]);
    board.set(UC_MIPS_REG_A1, arguments[1]);
    board.set(UC_MIPS_REG_A2, arguments[2]);
    board.set(UC_MIPS_REG_A3, arguments[3]);
    board.set(UC_MIPS_REG_PC, address);
}

void place(Board& board, uint32_t address, std::span<const uint8_t> bytes) {
    std::ranges::copy(bytes, board.ram(address, bytes.size()).begin());
}

}  // namespace

ArgumentRegisters place_command_line(Board& board, const std::string& text) {
    struct {
        // These are addresses on the board, not host pointers. The first, 0x80000808, is that of
        // the text right behind this array, and the 0 ends the vector.
        uint32_t argv[2] = {argv_address + sizeof argv, 0};
        char text[256] = {};
    } block;
    static_assert(argv_address + sizeof block <= KERNEL_LOAD_ADDRESS);

    // Copies at most 255 characters and adds no terminator; the zeroed array supplies it. Longer
    // text is cut.
    text.copy(block.text, sizeof block.text - 1);
    std::memcpy(board.ram(argv_address, sizeof block).data(), &block, sizeof block);
    return {1, argv_address, 0, 0};
}

void load_raw_image(Board& board, std::span<const uint8_t> image, uint32_t address,
                    const ArgumentRegisters& arguments) {
    place(board, address, image);
    enter(board, address, arguments);
}

void load_boot_image_file(Board& board, const ElfFile& file, const ArgumentRegisters& arguments) {
    for (const ElfFile::Segment& segment : file.loadable_segments()) {
        place(board, segment.address, segment.bytes);
    }
    enter(board, file.entry(), arguments);
}

Stop run_to_kernel(Board& board) {
    return board.run(loader_budget, KERNEL_LOAD_ADDRESS);
}
