/*
 * Runs the build and the tools as child processes, and drives the emulated board for the image
 * tests. An Image is built in a Folder of its own; a test places it on a Board, may attach a
 * SystemTrace, runs the startup code and then the loader. The trace must be attached before the
 * board runs, as it records instructions while they execute.
 */
#include "tests/image/support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// A failed build thus leaves Image's constructor as an exception that carries everything the
// command printed.
std::string output_of_success(const Result& result) {
    if (result.status != 0) {
        throw std::runtime_error(result.output + result.errors);
    }
    return result.output;
}

ArgumentRegisters argument_registers(const Board& board) {
    return {board.get(UC_MIPS_REG_A0), board.get(UC_MIPS_REG_A1), board.get(UC_MIPS_REG_A2),
            board.get(UC_MIPS_REG_A3)};
}

// Relies on the emulator numbering the general registers in a row from UC_MIPS_REG_0. Shift 21
// selects the base register of cache, shift 16 the source of mtc0.
UC_MIPS_REG register_at(uint32_t instruction, int shift) {
    return static_cast<UC_MIPS_REG>(UC_MIPS_REG_0 + (instruction >> shift & 31));
}

// Empty for an instruction that is not traced.
std::string describe(const Board& board, uint32_t instruction) {
    if (instruction >> 26 == 0x2F) {
        // The offset is signed, so it is widened through int16_t. 0xBC950000 with 0x82000000 in
        // register 4 gives "cache 0x15 0x82000000"; substr(8) leaves the last two digits of
        // "0x00000015".
        const auto offset = static_cast<uint32_t>(static_cast<int16_t>(instruction));
        return "cache 0x" + hex(instruction >> 16 & 31).substr(8) + " " +
               hex(board.get(register_at(instruction, 21)) + offset);
    }
    if (instruction >> 21 == 0x204) {
        // 0x40806000 has register 12, select 0 and source register 0, so it reads "mtc0 12
        // 0x00000000". A select other than 0 is added after a dot.
        const uint32_t select = instruction & 7;
        return "mtc0 " + std::to_string(instruction >> 11 & 31) +
               (select == 0 ? " " : "." + std::to_string(select) + " ") +
               hex(board.get(register_at(instruction, 16)));
    }
    // The mask keeps the opcode and the function field, so the other fields may hold anything.
    if ((instruction & 0xFC00003F) == 0x0000000F) {
        return "sync";
    }
    if ((instruction & 0xFC00003F) == 0x00000009) {
        return "jalr";
    }
    // Bit 10 tells jr.hb from a plain jr, which is not traced.
    if ((instruction & 0xFC00043F) == 0x00000408) {
        return "jr.hb";
    }
    return instruction == 0x000000C0 ? "ehb" : "";
}

}  // namespace

Folder::Folder() : path_(std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX") {
    // mkdtemp replaces the six X in path_ itself, so path_ names the real folder from here on.
    if (mkdtemp(path_.data()) == nullptr) {
        throw FileError(path_, std::strerror(errno));
    }
}

Folder::~Folder() {
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string Folder::add(const std::string& name, const Bytes& bytes) const {
    write_file(*this / name, bytes);
    return *this / name;
}

Result run(std::vector<std::string> command) {
    // What the make that runs the tests was told is not meant for those that the tests run.
    command.insert(command.begin(), {"env", "-uMAKEFLAGS", "-uMAKELEVEL", "-uKERNEL", "-uPAYLOAD",
                                     "-uOUT", "-uV", "LC_ALL=C"});
    // The extra element stays null and ends the list, as posix_spawnp requires. The pointers refer
    // to the strings in command, which must not change before the child has started.
    std::vector<char*> argv(command.size() + 1);
    std::ranges::transform(command, argv.begin(), [](std::string& word) { return word.data(); });

    const Folder folder;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output goes to files, so the child can write any amount without waiting for a reader.
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "1").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "2").c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    // Stays -1 if the child cannot be started. Otherwise it is the raw wait status, which is 0
    // only after a normal exit with code 0.
    int status = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return {status, read_text(folder / "1"), read_text(folder / "2")};
}

std::string cross(const std::string& tool) {
    const char* const prefix = std::getenv("CROSS_COMPILE");
    return (prefix != nullptr ? prefix : "mipsel-linux-gnu-") + tool;
}

std::string read_text(const std::string& path) {
    const Bytes bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) == std::string::npos) {
        return testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
    }
    return testing::AssertionSuccess();
}

// Members are initialised in the order the class declares them: the folder, then make, then the
// ELF file that make has written. Reordering them there would open the file too early.
Image::Image(const std::string& goal, const std::string& variable, const Bytes& input)
    : make_output_(output_of_success(
          run({"make", goal, variable + folder_.add("input", input), "OUT=" + folder_.path()}))),
      link_(path("loader.debug.elf")) {}

void Image::load(Board& board) const {
    load_boot_image_file(board, ElfFile(path("loader.elf")), test_arguments);
}

// The properties byte is (pb * 5 + lp) * 9 + lc = 12 * 9 + 1 = 109 = 0x6D, and must agree with the
// encoder's settings.
Bytes payload_of(const Bytes& kernel) {
    return with_header(0x6D, kernel.size(), encode_with_liblzma(kernel, {1, 2, 2}));
}

Bytes copy_of_ram(Board& board, uint32_t address, size_t size) {
    const auto ram = board.ram(address, size);
    return {ram.begin(), ram.end()};
}

std::vector<uint32_t> words_at(Board& board, uint32_t address, size_t count) {
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), board.ram(address, 4 * count).data(), 4 * count);
    return words;
}

testing::AssertionResult run_startup(Board& board, const Image& image) {
    const Stop stop = board.run(loader_budget, image.symbol("run_loader"));
    return testing::AssertionResult(stop.kind == Stop::Kind::arrived) << stop.reason;
}

// The whole serial output is compared, so anything printed earlier on the same board makes this
// fail.
void expect_boot(Board& board, const Bytes& kernel) {
    const Stop stop = run_to_kernel(board);
    EXPECT_EQ(stop.kind, Stop::Kind::arrived) << stop.reason;
    EXPECT_EQ(board.uart().line(), good_boot);
    EXPECT_TRUE(board.uart().drained());
    EXPECT_EQ(board.uart().stores_while_busy(), 0U);
    EXPECT_EQ(argument_registers(board), test_arguments);
    EXPECT_TRUE(copy_of_ram(board, 0x80001000, kernel.size()) == kernel);
}

// The watches keep a pointer to this object, so it must stay in place for as long as the board
// runs.
SystemTrace::SystemTrace(Board& board, const Image& image, uint32_t load_address) {
    const Bytes raw = image.raw();
    const uint32_t code_size = image.symbol("code_end") - 0x82000000;
    for (uint32_t offset = 0; offset < code_size; offset += 4) {
        uint32_t instruction = 0;
        std::memcpy(&instruction, &raw[offset], 4);
        // Only the kind of instruction counts here. The registers are read again when it executes.
        if (describe(board, instruction).empty()) {
            continue;
        }
        // Startup begins at the load address and the loader goes on at the link base. When the two
        // are equal, the set leaves one watch, and events are not recorded twice.
        for (const uint32_t base : std::set{load_address, 0x82000000}) {
            board.watch_instruction(base + offset, [this, &board, instruction] {
                events_.push_back(describe(board, instruction));
            });
        }
    }
}

// `first` must be the start of a line, and `end` is exclusive: 0x80001000 to 0x80001021 gives two
// lines and four events, equal bounds give none.
SystemTrace::Events SystemTrace::cache_walk(uint32_t first, uint32_t end) {
    Events events;
    for (uint32_t line = first; line < end; line += 32) {
        events.push_back("cache 0x15 " + hex(line));
        events.push_back("cache 0x10 " + hex(line));
    }
    return events;
}
