// The other tests, and the benchmark, are only as strict as the board is.

#include <cstring>

#include "tests/image/support.h"

namespace {

Stop run_program(Board& board, const std::vector<uint32_t>& program) {
    std::memcpy(board.ram(0x80001000, 4 * program.size()).data(), program.data(),
                4 * program.size());
    board.set(UC_MIPS_REG_PC, 0x80001000);
    return board.run(1000);
}

TEST(Board, AllowsOnlyWholeWordsOfTheTwoUartRegisters) {
    const struct {
        const char* name;
        uint32_t instruction;
        Stop::Kind stop;
    } cases[] = {
        {"lw line status", 0x8D090C14, Stop::Kind::spinning},
        {"sw transmit holding", 0xAD090C00, Stop::Kind::spinning},
        {"lb line status", 0x81090C14, Stop::Kind::bad_access},
        {"sb transmit holding", 0xA1090C00, Stop::Kind::bad_access},
        {"sw line control", 0xAD090C0C, Stop::Kind::bad_access},
        {"lw chip name", 0x8D090000, Stop::Kind::bad_access},
    };
    for (const auto& test : cases) {
        Board board(0x10000);
        // lui t0, 0xbe00; the access; b .; nop
        EXPECT_EQ(run_program(board, {0x3C08BE00, test.instruction, 0x1000FFFF, 0}).kind, test.stop)
            << test.name;
    }
}

TEST(Board, CountsEveryInstructionAndEndsWithItsBudget) {
    Board board(0x10000);
    // addiu t0, t0, 1; nop; b .-8; nop
    EXPECT_EQ(run_program(board, {0x25080001, 0, 0x1000FFFD, 0}).kind, Stop::Kind::out_of_time);
    EXPECT_EQ(board.instructions(), 1000U);
    EXPECT_EQ(board.get(UC_MIPS_REG_T0), 250U);
}

}  // namespace
