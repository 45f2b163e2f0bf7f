#include "loader/lzma_decoder.h"

namespace lzma {
namespace {

// ---- The range decoder ----

constexpr uint32_t probability_bits = 11;
constexpr uint32_t certainty = 1 << probability_bits;
constexpr uint32_t adaptation_shift = 5;
constexpr uint32_t refill_threshold = 1 << 24;
constexpr uint32_t start_bytes = 5;

class RangeDecoder {
public:
    explicit RangeDecoder(std::span<const uint8_t> input)
        : next_(input.data()), end_(input.data() + input.size()) {
        // The first of these bytes is shifted out again, so its value does not matter.
        for (uint32_t i = 0; i < start_bytes; ++i) {
            take_byte();
        }
    }

    // Whether a byte was needed that the input did not have. Bits decoded since mean nothing.
    [[nodiscard]] bool exhausted() const { return exhausted_; }

    // A whole stream also holds the byte that one more normalisation would take.
    [[nodiscard]] bool complete() const {
        return !exhausted_ && (range_ >= refill_threshold || next_ != end_);
    }

    // Decodes one bit, and adapts the cell: the probability that the bit is 0.
    bool bit(Cell& cell) {
        normalise();
        const uint32_t probability = cell;
        const uint32_t bound = (range_ >> probability_bits) * probability;
        if (code_ < bound) {
            range_ = bound;
            cell = probability + ((certainty - probability) >> adaptation_shift);
            return false;
        }
        range_ -= bound;
        code_ -= bound;
        cell = probability - (probability >> adaptation_shift);
        return true;
    }

    // A number, high bit first. The tree's root is cell 1, and the children of n are 2n and 2n + 1.
    template <uint32_t size>
    uint32_t tree(Cell (&cells)[size], uint32_t node = 1) {
        while (node < size) {
            node = 2 * node + bit(cells[node]);
        }
        return node - size;
    }

    // A number, low bit first.
    uint32_t reverse_tree(Cell* root, uint32_t depth) {
        uint32_t node = 1;
        uint32_t value = 0;
        for (uint32_t i = 0; i < depth; ++i) {
            const uint32_t next = bit(root[node - 1]);
            node = 2 * node + next;
            value |= next << i;
        }
        return value;
    }

    // Appends to `value` bits for which 0 and 1 are equally likely.
    uint32_t direct_bits(uint32_t value, uint32_t count) {
        for (; count > 0; --count) {
            normalise();
            range_ >>= 1;
            value *= 2;
            if (code_ >= range_) {
                code_ -= range_;
                ++value;
            }
        }
        return value;
    }

private:
    void take_byte() {
        code_ <<= 8;
        if (next_ != end_) {
            code_ |= *next_++;
        } else {
            exhausted_ = true;
        }
    }

    void normalise() {
        if (range_ < refill_threshold) {
            range_ <<= 8;
            take_byte();
        }
    }

    const uint8_t* next_;
    const uint8_t* end_;
    uint32_t range_ = UINT32_MAX;
    uint32_t code_ = 0;
    bool exhausted_ = false;
};

// ---- The probability model ----

constexpr uint32_t states = 12;
constexpr uint32_t first_state_after_copy = 7;
constexpr uint32_t max_position_states = 16;
constexpr uint32_t min_length = 2;
constexpr uint32_t length_classes = 4;
constexpr uint32_t first_composite_slot = 4;
constexpr uint32_t first_far_slot = 14;
constexpr uint32_t first_far_distance = 128;
constexpr uint32_t align_bits = 4;
constexpr uint32_t end_marker = UINT32_MAX;

struct LengthModel {
    Cell beyond_low;
    Cell beyond_middle;
    Cell low[max_position_states][8];
    Cell middle[max_position_states][8];
    Cell high[256];
};

struct Model {
    Cell is_copy[states][max_position_states];
    Cell is_repeat[states];
    Cell beyond_first[states];
    Cell beyond_second[states];
    Cell beyond_third[states];
    Cell is_long_repeat[states][max_position_states];
    Cell slot[length_classes][64];
    Cell near_distance[first_far_distance - first_far_slot];
    Cell align[1 << align_bits];
    LengthModel match_length;
    LengthModel repeat_length;
};
static_assert(sizeof(Model) == model_cells * sizeof(Cell));

struct LiteralModel {
    Cell plain[256];
    Cell matched[2][256];
};
static_assert(sizeof(LiteralModel) == literal_model_cells * sizeof(Cell));

// ---- Symbols ----

uint32_t matched_literal(RangeDecoder& decoder, LiteralModel& model, uint32_t match_byte) {
    uint32_t node = 1;
    for (uint32_t i = 8; i-- > 0;) {
        const uint32_t expected = match_byte >> i & 1;
        const uint32_t next = decoder.bit(model.matched[expected][node]);
        node = 2 * node + next;
        if (next != expected) {
            break;
        }
    }
    return decoder.tree(model.plain, node);
}

uint32_t decode_length(RangeDecoder& decoder, LengthModel& model, uint32_t position_state) {
    if (!decoder.bit(model.beyond_low)) {
        return min_length + decoder.tree(model.low[position_state]);
    }
    if (!decoder.bit(model.beyond_middle)) {
        return min_length + 8 + decoder.tree(model.middle[position_state]);
    }
    return min_length + 16 + decoder.tree(model.high);
}

uint32_t decode_distance(RangeDecoder& decoder, Model& model, uint32_t length) {
    const uint32_t extra = length - min_length;
    const uint32_t slot =
        decoder.tree(model.slot[extra < length_classes ? extra : length_classes - 1]);
    if (slot < first_composite_slot) {
        return slot;
    }
    const uint32_t high = 2 | (slot & 1);
    const uint32_t low_bits = slot / 2 - 1;
    if (slot < first_far_slot) {
        const uint32_t base = high << low_bits;
        return base + decoder.reverse_tree(&model.near_distance[base - slot], low_bits);
    }
    const uint32_t base = decoder.direct_bits(high, low_bits - align_bits) << align_bits;
    return base + decoder.reverse_tree(&model.align[1], align_bits);
}

}  // namespace

Outcome decode(Properties properties, std::span<const uint8_t> input, std::span<uint8_t> output,
               std::span<Cell> workspace) {
    for (Cell& cell : workspace.first(workspace_cells(properties))) {
        cell = certainty / 2;
    }
    Model& model = *reinterpret_cast<Model*>(workspace.data());
    auto* const literals = reinterpret_cast<LiteralModel*>(&workspace[model_cells]);

    RangeDecoder decoder(input);
    uint32_t state = 0;
    uint32_t recent[4] = {};
    uint32_t previous = 0;
    for (uint32_t position = 0; position < output.size();) {
        const uint32_t position_state = position & ((1U << properties.pb) - 1);
        const bool after_copy = state >= first_state_after_copy;
        if (!decoder.bit(model.is_copy[state][position_state])) {
            const uint32_t low = position & ((1U << properties.lp) - 1);
            LiteralModel& literal =
                literals[low << properties.lc | previous >> (8 - properties.lc)];
            previous = after_copy
                           ? matched_literal(decoder, literal, output[position - recent[0] - 1])
                           : decoder.tree(literal.plain);
            if (decoder.exhausted()) {
                return Outcome::data_error;
            }
            output[position++] = static_cast<uint8_t>(previous);
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }

        uint32_t length = 1;
        if (!decoder.bit(model.is_repeat[state])) {
            length = decode_length(decoder, model.match_length, position_state);
            recent[3] = recent[2];
            recent[2] = recent[1];
            recent[1] = recent[0];
            recent[0] = decode_distance(decoder, model, length);
            if (recent[0] == end_marker) {
                break;
            }
            state = after_copy ? 10 : 7;
        } else {
            uint32_t index = 0;
            if (decoder.bit(model.beyond_first[state])) {
                index = !decoder.bit(model.beyond_second[state])
                            ? 1
                            : 2 + decoder.bit(model.beyond_third[state]);
            }
            if (index == 0 && !decoder.bit(model.is_long_repeat[state][position_state])) {
                state = after_copy ? 11 : 9;
            } else {
                const uint32_t distance = recent[index];
                for (; index > 0; --index) {
                    recent[index] = recent[index - 1];
                }
                recent[0] = distance;
                length = decode_length(decoder, model.repeat_length, position_state);
                state = after_copy ? 11 : 8;
            }
        }
        if (decoder.exhausted() || recent[0] >= position) {
            return Outcome::data_error;
        }
        for (; length > 0 && position < output.size(); --length) {
            previous = output[position - recent[0] - 1];
            output[position++] = static_cast<uint8_t>(previous);
        }
    }
    return decoder.complete() ? Outcome::success : Outcome::data_error;
}

}  // namespace lzma
