// The transmit side of the console UART. It is slow and noisy on purpose, so that a driver which
// polls too little, or for the wrong bit, shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Uart {
public:
    static constexpr uint32_t transmit_holding_offset = 0x00;
    static constexpr uint32_t line_status_offset = 0x14;

    uint32_t read_line_status() {
        if (drained()) {
            return other_bits | holding_register_empty | transmitter_empty;
        }
        // The holding register empties at once, long before the shift register does.
        return --busy_polls_ == polls_per_byte - 1 ? other_bits
                                                   : other_bits | holding_register_empty;
    }

    void write_transmit_holding(uint32_t word) {
        stores_while_busy_ += drained() ? 0 : 1;
        busy_polls_ = polls_per_byte;
        line_ += static_cast<char>(word);
        if (listener_) {
            listener_(word);
        }
    }

    // The listener gets each word as it was stored; its low byte is what goes on the line.
    void listen(std::function<void(uint32_t)> listener) { listener_ = std::move(listener); }

    [[nodiscard]] const std::string& line() const { return line_; }
    [[nodiscard]] bool drained() const { return busy_polls_ == 0; }
    [[nodiscard]] uint32_t stores_while_busy() const { return stores_while_busy_; }

private:
    static constexpr uint32_t holding_register_empty = 0x20;
    static constexpr uint32_t transmitter_empty = 0x40;
    static constexpr uint32_t other_bits = 0xA5A5A500;
    static constexpr uint32_t polls_per_byte = 4;

    std::string line_;
    std::function<void(uint32_t)> listener_;
    uint32_t busy_polls_ = polls_per_byte;  // the first stage's last byte is still on its way
    uint32_t stores_while_busy_ = 0;
};
