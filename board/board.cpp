/*
 * Runs MIPS code in Unicorn on RAM that this class owns, and answers the code's device accesses
 * itself. The constructor maps RAM and devices and installs the hooks; run() then starts the
 * emulator, which calls back for each block, exception and device access. Whatever calls for an
 * end goes through end_run(), which records a reason and asks the emulator to halt, and run()
 * hands that record to its caller. The callbacks get the board's own address as their context, so
 * the board must stay where it was built.
 */
#include "board/board.h"

#include <cstdio>
#include <stdexcept>

#include "image/memory_map.h"

namespace {

// KSEG0 and KSEG1 show the same physical memory, so an address modulo this size is the physical
// one: 0x80001000 and 0xA0001000 both give 0x1000.
constexpr uint32_t window_size = KSEG1_BASE - KSEG0_BASE;
constexpr uint32_t instruction_size = 4;

constexpr uint32_t soc_base = 0x1E000000;
// The range ends at 0x1FFFFFFF and has to stay clear of RAM, which starts at 0; the default 256
// MiB end at 0x10000000.
constexpr uint32_t soc_size = 0x02000000;
constexpr uint32_t chip_name[] = {0x3637544D, 0x20203132};  // "MT7621  "

void check(uc_err error) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(std::string("the emulator failed: ") + uc_strerror(error));
    }
}

Board& board_of(void* context) {
    return *static_cast<Board*>(context);
}

// Differs from word to word, and is a reserved instruction, so a jump into it ends the run.
uint32_t junk_word(uint32_t index) {
    constexpr uint32_t reserved_opcode = 0xDC000000;
    constexpr uint32_t scrambler = 0x9E3779B1;
    // The shift leaves 26 bits, so the scrambled part cannot touch the six opcode bits on top.
    // Index 0 gives 0x9E3779B1 >> 6 = 0x0278DDE6, and the word is 0xDE78DDE6.
    return reserved_opcode | (index + 1) * scrambler >> 6;
}

}  // namespace

std::string hex(uint32_t value) {
    char text[sizeof "0x12345678"];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

Board::Board(uint32_t ram_size) : ram_(ram_size / sizeof(uint32_t)) {
    uint32_t index = 0;
    for (uint32_t& word : ram_) {
        word = junk_word(index++);
    }

    uc_engine* engine = nullptr;
    check(uc_open(UC_ARCH_MIPS, UC_MODE_MIPS32, &engine));
    // Handed over at once, so that the engine is closed if a later check throws.
    engine_.reset(engine);
    check(uc_ctl_set_cpu_model(engine, UC_CPU_MIPS32_24KC));
    // With a list of exits, and an empty one at that, no address ends a run of itself.
    check(uc_ctl_exits_enable(engine));
    // Unicorn works on the vector's own memory, so bytes written through ram() are what the
    // processor sees. The vector must therefore never be resized, and ram_size has to be a
    // multiple of 4 KiB.
    check(uc_mem_map_ptr(engine, 0, ram_size, UC_PROT_ALL, ram_.data()));
    map_devices();
    add_run_hooks();
}

std::span<uint8_t> Board::ram(uint32_t address, size_t size) {
    const size_t offset = address % window_size;
    // The subtraction wraps for an address below KSEG0, so one comparison rejects both sides:
    // 0x00001000 becomes 0x80001000, which is above the 0x40000000 bytes of the two windows.
    if (address - KSEG0_BASE >= 2 * window_size || offset + size > std::span(ram_).size_bytes()) {
        throw std::runtime_error("the board has no " + std::to_string(size) + " bytes of RAM at " +
                                 hex(address));
    }
    return {reinterpret_cast<uint8_t*>(ram_.data()) + offset, size};
}

uint32_t Board::get(UC_MIPS_REG name) const {
    uint32_t value = 0;
    check(uc_reg_read(engine_.get(), name, &value));
    return value;
}

void Board::set(UC_MIPS_REG name, uint32_t value) {
    check(uc_reg_write(engine_.get(), name, &value));
}

// ---- Watchers ----

// A range whose first address is above its last stands for all addresses.
template <typename Callback>
void Board::add_hook(int type, Callback* callback, void* context, uint32_t first, uint32_t last) {
    // The handle is not kept, since a hook stays for as long as the engine does.
    uc_hook hook = 0;
    check(uc_hook_add(engine_.get(), &hook, type, reinterpret_cast<void*>(callback), context,
                      uint64_t{first}, uint64_t{last}));
}

void Board::watch_instruction(uint32_t address, std::function<void()> watcher) {
    const uc_cb_hookcode_t call = [](uc_engine*, uint64_t, uint32_t, void* context) {
        (*static_cast<std::function<void()>*>(context))();
    };
    // With equal first and last addresses, the hook fires for this one instruction, before it
    // executes.
    add_hook(UC_HOOK_CODE, call, &instruction_watchers_.emplace_back(std::move(watcher)), address,
             address);
}

void Board::watch_accesses(int type, std::function<void(Access)> watcher) {
    // The address is folded into KSEG0, so a watcher need not compare both windows: 0xA0001000 is
    // reported as 0x80001000.
    const uc_cb_hookmem_t call = [](uc_engine*, uc_mem_type, uint64_t address, int size, int64_t,
                                    void* context) {
        (*static_cast<std::function<void(Access)>*>(context))(
            {static_cast<uint32_t>(KSEG0_BASE + address % window_size),
             static_cast<uint32_t>(size)});
    };
    add_hook(type, call, &access_watchers_.emplace_back(std::move(watcher)));
}

void Board::watch_loads(std::function<void(Access)> watcher) {
    watch_accesses(UC_HOOK_MEM_READ, std::move(watcher));
}

void Board::watch_stores(std::function<void(Access)> watcher) {
    watch_accesses(UC_HOOK_MEM_WRITE, std::move(watcher));
}

// ---- Devices ----

void Board::map_devices() {
    const uc_cb_mmio_read_t read = [](uc_engine*, uint64_t offset, unsigned size,
                                      void* context) -> uint64_t {
        // Unicorn passes an offset into the mapped range; adding the base turns it back into a
        // physical address.
        return board_of(context).read_device(soc_base + static_cast<uint32_t>(offset), size);
    };
    const uc_cb_mmio_write_t write = [](uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                                        void* context) {
        board_of(context).write_device(soc_base + static_cast<uint32_t>(offset), size,
                                       static_cast<uint32_t>(value));
    };
    check(uc_mmio_map(engine_.get(), soc_base, soc_size, read, this, write, this));
}

uint32_t Board::read_device(uint32_t address, uint32_t size) {
    // Comes ahead of the check for an open SoC, so the console works in both states. Each such
    // load counts as a poll and moves the UART's state on.
    if (size == sizeof(uint32_t) && address == UART_PHYSICAL_ADDRESS + Uart::line_status_offset) {
        return uart_.read_line_status();
    }
    if (!soc_open_) {
        // This only asks for the end of the run and returns, so the load is still given a value
        // below.
        refuse_access("load from", address, size);
    }
    const uint32_t index = (address - soc_base) / sizeof(uint32_t);
    return index < std::size(chip_name) ? chip_name[index] : 0;
}

void Board::write_device(uint32_t address, uint32_t size, uint32_t value) {
    if (size == sizeof(uint32_t) &&
        address == UART_PHYSICAL_ADDRESS + Uart::transmit_holding_offset) {
        uart_.write_transmit_holding(value);
    } else if (!soc_open_) {
        refuse_access("store to", address, size);
    }
}

void Board::refuse_access(const char* kind, uint32_t address, uint32_t size) {
    end_run(Stop::Kind::bad_access, "a " + std::to_string(size) + "-byte " + kind + " " +
                                        hex(address) + " is more than the board models");
}

// ---- Running ----

void Board::add_run_hooks() {
    const uc_cb_hookcode_t block = [](uc_engine*, uint64_t address, uint32_t size, void* context) {
        board_of(context).enter_block(static_cast<uint32_t>(address), size);
    };
    add_hook(UC_HOOK_BLOCK, block, this);

    const uc_cb_hookintr_t exception = [](uc_engine*, uint32_t, void* context) {
        Board& board = board_of(context);
        // The address named is the start of the block that was running, not the exact instruction
        // that failed.
        board.end_run(Stop::Kind::exception, "the code at " + hex(board.last_block_.value_or(0)) +
                                                 " raised an exception, which the emulator "
                                                 "cannot deliver");
    };
    add_hook(UC_HOOK_INTR, exception, this);
}

void Board::enter_block(uint32_t address, uint32_t size) {
    // The first block of a run has no predecessor and never counts as an arrival, so a run may
    // start at its own destination and end when the code comes back to it. The block arrived at is
    // not added to the count.
    if (address == destination_ && last_block_) {
        end_run(Stop::Kind::arrived, "the processor arrived at " + hex(address));
    } else if (address == last_block_ && is_branch_to_itself(address)) {
        end_run(Stop::Kind::spinning, "the processor spins in an endless loop at " + hex(address));
    } else if (instructions_ >= deadline_) {
        end_run(Stop::Kind::out_of_time, "the run's budget of instructions is used up");
    } else {
        // A block is charged in full on entry: 20 bytes add 5 instructions.
        instructions_ += size / instruction_size;
        last_block_ = address;
    }
}

bool Board::is_branch_to_itself(uint32_t address) {
    // MIPS counts a branch's offset in words from the instruction after it, so an offset of -1,
    // 0xFFFF, leads back to the branch.
    constexpr uint32_t branch_to_itself = 0x1000FFFF;
    const size_t index = address % window_size / instruction_size;
    // Code can also run outside RAM, where the index would lie beyond the vector.
    return index < ram_.size() && ram_[index] == branch_to_itself;
}

void Board::end_run(Stop::Kind kind, std::string reason) {
    // The first reason stands, even if another callback asks for an end before the emulator has
    // halted.
    if (!stop_) {
        stop_ = {kind, std::move(reason)};
    }
    uc_emu_stop(engine_.get());
}

Stop Board::run(uint64_t budget, std::optional<uint32_t> destination) {
    // The count goes on from run to run, so the deadline is set relative to it.
    deadline_ = instructions_ + budget;
    destination_ = destination;
    last_block_.reset();
    stop_.reset();

    // The zeros set neither a time limit nor an instruction limit; the hooks enforce the budget
    // instead.
    const uc_err error = uc_emu_start(engine_.get(), get(UC_MIPS_REG_PC), 0, 0, 0);
    // A recorded reason goes ahead of Unicorn's error code, because it tells why a callback halted
    // the emulator.
    if (stop_) {
        // Blocks that are chained together leave the program counter behind.
        if (destination && stop_->kind == Stop::Kind::arrived) {
            set(UC_MIPS_REG_PC, *destination);
        }
        return *stop_;
    }
    // No callback has spoken, so the emulator gave up by itself, for example on a load from an
    // address where nothing is mapped.
    if (error != UC_ERR_OK) {
        return {Stop::Kind::bad_access,
                "the code at " + hex(last_block_.value_or(0)) + " failed: " + uc_strerror(error)};
    }
    return {Stop::Kind::waiting, "the processor waits for an interrupt, and none will come"};
}
