// An emulated board: Unicorn's 24Kc processor, RAM that starts out as junk, and the console UART.
// It has no caches, and it delivers no exception or interrupt.
#pragma once

#include <unicorn/unicorn.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/uart.h"

// Why a run ended.
struct Stop {
    enum class Kind { arrived, asked, spinning, waiting, exception, bad_access, out_of_time };

    Kind kind;
    std::string reason;
};

class Board {
public:
    static constexpr uint32_t default_ram_size = 256 << 20;

    struct Access {
        uint32_t address;  // RAM is named by its KSEG0 address, whichever window was used
        uint32_t size;
    };

    explicit Board(uint32_t ram_size = default_ram_size);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // RAM at a KSEG0 or KSEG1 address. Throws if the board does not have all of it.
    [[nodiscard]] std::span<uint8_t> ram(uint32_t address, size_t size);

    [[nodiscard]] uint32_t get(UC_MIPS_REG name) const;
    void set(UC_MIPS_REG name, uint32_t value);

    [[nodiscard]] Uart& uart() { return uart_; }

    // At first, any device access but a whole word of the UART's two registers ends the run. After
    // this the SoC gives its name, and its other registers read as 0 and ignore what is written.
    void open_soc() { soc_open_ = true; }

    // Watchers must be set before the first run: code that is already translated ignores them.
    void watch_instruction(uint32_t address, std::function<void()> watcher);
    void watch_loads(std::function<void(Access)> watcher);
    void watch_stores(std::function<void(Access)> watcher);

    // Runs on from the program counter for at most `budget` instructions, or until a jump arrives
    // at `destination`. Only a run that arrived can be continued.
    [[nodiscard]] Stop run(uint64_t budget, std::optional<uint32_t> destination = std::nullopt);

    // Ends the run from within a watcher or the UART's listener.
    void stop(std::string reason) { end_run(Stop::Kind::asked, std::move(reason)); }

    [[nodiscard]] uint64_t instructions() const { return instructions_; }

private:
    template <typename Callback>
    void add_hook(int type, Callback* callback, void* context, uint32_t first = 1,
                  uint32_t last = 0);
    void watch_accesses(int type, std::function<void(Access)> watcher);
    void map_devices();
    void add_run_hooks();

    void enter_block(uint32_t address, uint32_t size);
    [[nodiscard]] bool is_branch_to_itself(uint32_t address);
    uint32_t read_device(uint32_t address, uint32_t size);
    void write_device(uint32_t address, uint32_t size, uint32_t value);
    void refuse_access(const char* kind, uint32_t address, uint32_t size);
    void end_run(Stop::Kind kind, std::string reason);

    std::vector<uint32_t> ram_;
    std::unique_ptr<uc_engine, decltype(&uc_close)> engine_{nullptr, uc_close};
    Uart uart_;
    bool soc_open_ = false;

    // Lists, because Unicorn keeps the address of each element.
    std::list<std::function<void()>> instruction_watchers_;
    std::list<std::function<void(Access)>> access_watchers_;

    uint64_t instructions_ = 0;
    uint64_t deadline_ = 0;
    std::optional<uint32_t> destination_;
    std::optional<uint32_t> last_block_;
    std::optional<Stop> stop_;
};

// "0x" and eight digits.
std::string hex(uint32_t value);
