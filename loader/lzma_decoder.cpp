// LZMA1 from the bottom up. The range decoder turns input into bits, the model gives the odds of
// each bit, and bits make symbols: a literal byte, or a copy of earlier output.
//
// This file is nearly all of a boot's time. Where a line is odd for speed's sake, its comment gives
// what `make bench` counts without it, such as "+2%".

#include "loader/lzma_decoder.h"

#include <algorithm>
#include <bit>

namespace lzma {
namespace {

// Hides where a value came from, so that the compiler keeps it instead of working it out again.
template <typename Value>
Value in_register(Value value) {
    asm("" : "+r"(value));
    return value;
}

// ---- The range decoder ----

constexpr uint32_t byte_bits = 8;
constexpr uint32_t start_bytes = 5;
constexpr uint32_t refill_threshold = 1 << 24;
constexpr uint32_t probability_bits = 11;
constexpr uint32_t certainty = 1 << probability_bits;
constexpr uint32_t adaptation_shift = 5;

class RangeDecoder {
public:
    explicit RangeDecoder(std::span<const uint8_t> input)
        : next_(input.data()), end_(input.data() + input.size()) {
        // The first of these is shifted out again, so its value does not matter.
        for (uint32_t i = 0; i < start_bytes; ++i) {
            take_byte();
        }
    }

    // Once the input has run out the bits mean nothing, so ask this before a symbol is written.
    [[nodiscard]] bool exhausted() const { return exhausted_; }

    // A whole stream also holds the byte that one more normalisation would take.
    [[nodiscard]] bool complete() const {
        return !exhausted_ && (range_ >= threshold_ || next_ != end_);
    }

    // The cell holds the probability of a 0, and learns from the bit.
    bool bit(Cell& cell) {
        const uint32_t probability = cell;  // loaded early, to fill a delay slot (+1.3%)
        normalise();
        const uint32_t bound = (range_ >> probability_bits) * probability;
        if (code_ < bound) {
            range_ = bound;
            cell = probability + ((certainty_ - probability) >> adaptation_shift);
            return false;
        }
        range_ -= bound;
        code_ -= bound;
        cell = probability - (probability >> adaptation_shift);
        return true;
    }

    // Appends to `value` one or more bits that have even odds, and so need no cell.
    uint32_t direct_bits(uint32_t value, uint32_t count) {
        do {
            normalise();
            range_ >>= 1;
            value <<= 1;
            if (code_ >= range_) {
                code_ -= range_;
                ++value;
            }
        } while (--count > 0);
        return value;
    }

private:
    // Before a bit and not after it, so that no byte is taken until it is needed.
    void normalise() {
        if (range_ < threshold_) {
            range_ <<= byte_bits;
            take_byte();
        }
    }

    void take_byte() {
        code_ <<= byte_bits;
        if (next_ != end_) {
            code_ |= *next_++;
        } else {
            exhausted_ = true;
        }
    }

    const uint8_t* next_;
    const uint8_t* const end_;
    uint32_t range_ = UINT32_MAX;
    uint32_t code_ = 0;
    bool exhausted_ = false;

    // As plain constants these are loaded anew for every bit (+4.7%).
    const uint32_t threshold_ = in_register(refill_threshold);
    const uint32_t certainty_ = in_register(certainty);
};

// ---- Bit trees ----

// A number's bits are a path down a tree of cells. The root is cell 1 and the children of cell n
// are 2n and 2n + 1, so the node at the end of the path is a 1 followed by the bits. Loops of a
// fixed depth are unrolled (+18%).
class TreePath {
public:
    bool descend(RangeDecoder& bits, Cell* tree) {
        Cell& cell = *reinterpret_cast<Cell*>(reinterpret_cast<char*>(tree) + offset_);
        offset_ *= 2;
        if (!bits.bit(cell)) {
            return false;
        }
        offset_ += sizeof(Cell);
        return true;
    }

    [[nodiscard]] uint32_t node() const { return offset_ / sizeof(Cell); }

private:
    uint32_t offset_ = sizeof(Cell);  // the node in bytes, which spares a shift (+2.3%)
};

// One of `values` numbers, high bit first.
template <uint32_t values>
uint32_t decode_tree(RangeDecoder& bits, Cell (&tree)[values]) {
    constexpr uint32_t depth = std::countr_zero(values);
    TreePath path;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < depth; ++i) {
        path.descend(bits, tree);
    }
    return path.node() - values;
}

// Low bit first, into the empty low end of `value`.
uint32_t decode_reverse_tree(RangeDecoder& bits, Cell* tree, uint32_t depth, uint32_t value) {
    TreePath path;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < depth; ++i) {
        if (path.descend(bits, tree)) {
            value |= 1U << i;
        }
    }
    return value;
}

// ---- Literals ----

constexpr uint32_t byte_values = 1 << byte_bits;

struct LiteralModel {
    Cell plain[byte_values];
    Cell expecting_0[byte_values];
    Cell expecting_1[byte_values];
};
static_assert(sizeof(LiteralModel) == literal_model_cells * sizeof(Cell));

// The byte that would have continued the last copy predicts each bit, until it is wrong once.
uint32_t decode_matched_literal(RangeDecoder& bits, LiteralModel& model, uint32_t expected) {
    TreePath path;
    bool matching = true;
#pragma GCC unroll 8
    for (uint32_t mask = byte_values / 2; mask != 0; mask >>= 1) {
        if (!matching) {
            path.descend(bits, model.plain);
        } else if ((expected & mask) != 0) {
            matching = path.descend(bits, model.expecting_1);
        } else {
            matching = !path.descend(bits, model.expecting_0);
        }
    }
    return path.node() - byte_values;
}

// ---- Lengths ----

constexpr uint32_t max_position_states = 16;
constexpr uint32_t min_length = 2;
constexpr uint32_t low_lengths = 8;
constexpr uint32_t middle_lengths = 8;
constexpr uint32_t high_lengths = 256;

struct LengthModel {
    Cell beyond_low;
    Cell beyond_middle;
    Cell low[max_position_states][low_lengths];
    Cell middle[max_position_states][middle_lengths];
    Cell high[high_lengths];
};

uint32_t decode_length(RangeDecoder& bits, LengthModel& model, uint32_t position_state) {
    if (!bits.bit(model.beyond_low)) {
        return min_length + decode_tree(bits, model.low[position_state]);
    }
    if (!bits.bit(model.beyond_middle)) {
        return min_length + low_lengths + decode_tree(bits, model.middle[position_state]);
    }
    return min_length + low_lengths + middle_lengths + decode_tree(bits, model.high);
}

// ---- Distances ----

// Distance 0 is the byte written last. The first slots are distances themselves; any other gives a
// distance's two top bits, and how many bits lie below them.
constexpr uint32_t slots = 64;
constexpr uint32_t length_classes = 4;
constexpr uint32_t first_near_slot = 4;
constexpr uint32_t first_far_slot = 14;
constexpr uint32_t first_far_distance = 128;
constexpr uint32_t align_bits = 4;
constexpr uint32_t align_cells = 1 << align_bits;
constexpr uint32_t end_marker = UINT32_MAX;

struct DistanceModel {
    Cell slot[length_classes][slots];
    // A tree for the lowest bits of all far slots, then one for each near slot. No tree uses its
    // cell 0, so each begins on the last cell of the one before.
    Cell low_bits[align_cells + first_far_distance - first_far_slot];
};

uint32_t decode_distance(RangeDecoder& bits, DistanceModel& model, uint32_t length) {
    const uint32_t length_class = std::min(length - min_length, length_classes - 1);
    const uint32_t slot = decode_tree(bits, model.slot[length_class]);
    if (slot < first_near_slot) {
        return slot;
    }
    const uint32_t top = 0b10 | (slot & 1);
    const uint32_t low_bits = slot / 2 - 1;
    if (slot < first_far_slot) {
        const uint32_t base = top << low_bits;
        Cell* const tree = &model.low_bits[align_cells - 1 + base - slot];
        return decode_reverse_tree(bits, tree, low_bits, base);
    }
    const uint32_t base = bits.direct_bits(top, low_bits - align_bits) << align_bits;
    return decode_reverse_tree(bits, model.low_bits, align_bits, base);
}

// ---- Symbols ----

// There are three kinds of copy. A match brings a new distance, a repeat uses one of the last four
// again, and a short repeat is one byte from the very last.
constexpr uint32_t copy_kinds = 3;
constexpr uint32_t recent_distances = 4;

// The kinds of the last few symbols. A literal leads from each group to the one above it.
enum State : uint32_t {
    literals,

    match_then_two_literals,
    repeat_then_two_literals,
    short_repeat_then_two_literals,

    match_then_literal,
    repeat_then_literal,
    short_repeat_then_literal,

    literal_then_match,
    literal_then_repeat,
    literal_then_short_repeat,
    copy_then_match,
    copy_then_repeat,

    states
};

struct Model {
    Cell is_copy[states][max_position_states];
    Cell is_repeat[states];
    Cell beyond_first_distance[states];
    Cell beyond_second_distance[states];
    Cell beyond_third_distance[states];
    Cell is_long_repeat[states][max_position_states];
    DistanceModel distance;
    LengthModel match_length;
    LengthModel repeat_length;
};
static_assert(sizeof(Model) == model_cells * sizeof(Cell));

class Decoder {
public:
    Decoder(Properties properties, std::span<const uint8_t> input, std::span<uint8_t> output,
            std::span<Cell> workspace)
        : properties_(properties),
          bits_(input),
          output_(output),
          model_(*reinterpret_cast<Model*>(workspace.data())),
          literal_models_(reinterpret_cast<LiteralModel*>(&workspace[model_cells])) {}

    Outcome run() {
        // A loop that tests at its end spares each symbol a jump (+2.1%).
        Step step = Step::written;
        if (!output_.empty()) {
            do {
                step = decode_symbol();
            } while (step == Step::written && position_ != output_.size());
        }
        return step != Step::refused && bits_.complete() ? Outcome::success : Outcome::data_error;
    }

private:
    enum class Step { written, ended, refused };

    Step decode_symbol() {
        // Left to itself, the compiler works this address out twice (+1.4%).
        Cell& is_copy = *in_register(&model_.is_copy[state_][position_state()]);
        if (!bits_.bit(is_copy)) {
            const uint32_t byte = decode_literal();
            if (bits_.exhausted()) {
                return Step::refused;
            }
            write_literal(byte);
            return Step::written;
        }

        const uint32_t length =
            bits_.bit(model_.is_repeat[state_]) ? decode_repeat() : decode_match();
        if (bits_.exhausted() || distances_[0] >= position_) {
            // An end marker is too far for any output, so it is looked for only here (+0.7%).
            return distances_[0] == end_marker ? Step::ended : Step::refused;
        }
        write_copy(std::min(length, static_cast<uint32_t>(output_.size()) - position_));
        return Step::written;
    }

    [[nodiscard]] uint32_t position_bits(uint32_t count) const {
        return position_ & ((1U << count) - 1);
    }
    [[nodiscard]] uint32_t position_state() const { return position_bits(properties_.pb); }
    [[nodiscard]] bool after_copy() const { return state_ >= literal_then_match; }

    uint32_t decode_literal() {
        LiteralModel& model = literal_models_[position_bits(properties_.lp) << properties_.lc |
                                              previous_byte_ >> (byte_bits - properties_.lc)];
        if (after_copy()) {
            state_ -= state_ < copy_then_match ? copy_kinds : 2 * copy_kinds;
            return decode_matched_literal(bits_, model, output_[position_ - distances_[0] - 1]);
        }
        state_ -= std::min(state_, copy_kinds);
        return decode_tree(bits_, model.plain);
    }

    // These two return the length, and leave the distance in distances_[0].
    uint32_t decode_match() {
        state_ = after_copy() ? copy_then_match : literal_then_match;
        const uint32_t length = decode_length(bits_, model_.match_length, position_state());
        move_to_front(recent_distances - 1);
        distances_[0] = decode_distance(bits_, model_.distance, length);
        return length;
    }

    uint32_t decode_repeat() {
        if (!bits_.bit(model_.beyond_first_distance[state_])) {
            if (!bits_.bit(model_.is_long_repeat[state_][position_state()])) {
                state_ = after_copy() ? copy_then_repeat : literal_then_short_repeat;
                return 1;
            }
        } else if (!bits_.bit(model_.beyond_second_distance[state_])) {
            move_to_front(1);
        } else if (!bits_.bit(model_.beyond_third_distance[state_])) {
            move_to_front(2);
        } else {
            move_to_front(3);
        }
        state_ = after_copy() ? copy_then_repeat : literal_then_repeat;
        return decode_length(bits_, model_.repeat_length, position_state());
    }

    void move_to_front(uint32_t index) {
        const uint32_t distance = distances_[index];
        for (; index > 0; --index) {
            distances_[index] = distances_[index - 1];
        }
        distances_[0] = distance;
    }

    void write_literal(uint32_t byte) {
        output_[position_++] = static_cast<uint8_t>(byte);
        previous_byte_ = byte;
    }

    // Byte by byte and upward, since a copy may read what it has just written; but four bytes to a
    // turn of the loop (+1.6%).
    void write_copy(uint32_t length) {
        uint8_t* to = &output_[position_];
        const uint8_t* from = to - distances_[0] - 1;
        const uint8_t* const end = to + length;
        const auto copy_byte = [&] { previous_byte_ = *to++ = *from++; };
        position_ += length;
        if ((length & 1) != 0) {
            copy_byte();
        }
        if ((length & 2) != 0) {
            copy_byte();
            copy_byte();
        }
        while (to != end) {
            copy_byte();
            copy_byte();
            copy_byte();
            copy_byte();
        }
    }

    const Properties properties_;
    RangeDecoder bits_;
    const std::span<uint8_t> output_;
    Model& model_;
    LiteralModel* const literal_models_;

    uint32_t position_ = 0;
    uint32_t previous_byte_ = 0;
    uint32_t state_ = literals;
    uint32_t distances_[recent_distances] = {};  // the most recent first
};

}  // namespace

// With everything inlined here, the decoder's state stays in registers (+190%).
[[gnu::flatten]] Outcome decode(Properties properties, std::span<const uint8_t> input,
                                std::span<uint8_t> output, std::span<Cell> workspace) {
    for (Cell& cell : workspace.first(workspace_cells(properties))) {
        cell = certainty / 2;
    }
    return Decoder(properties, input, output, workspace).run();
}

}  // namespace lzma
