/*
 * Makes LZMA test data in two ways: by running bytes through liblzma or the LZMA SDK, and by
 * range-coding symbols that a test picks one at a time. In StreamWriter a symbol is split into
 * bits, each modelled bit is weighed by an adaptive probability, and the result narrows the
 * interval held in low_ and range_. State, distance, probabilities and output carry over between
 * calls, so the order of calls is the order of symbols and changes how later ones are coded.
 */
#include "tests/streams.h"

#include <lzma.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>

namespace {

constexpr uint32_t dictionary = 1 << 20;

// Data that does not compress can grow, and empty data still yields some bytes, hence the fixed
// 64. An encoder that runs out of room makes its caller throw.
Bytes room_for(const Bytes& data) {
    return Bytes(2 * data.size() + 64);
}

}  // namespace

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

Bytes sample_data(size_t size) {
    std::mt19937 random(1);
    Bytes data;
    size_t distances[4] = {1, 1, 1, 1};
    while (data.size() < size) {
        // The first round adds at least one byte, since the copy below needs something to copy and
        // the modulus must not be zero.
        for (size_t count = data.empty() ? 1 : random() % 5; count > 0; --count) {
            // The shift of 24 to 31 leaves between eight bits and one, so small values are more
            // frequent.
            data.push_back(static_cast<uint8_t>(random() >> (random() % 8 + 24)));
        }
        size_t& distance = distances[random() % 4];
        if (random() % 2 == 0) {
            // The distance never exceeds the data so far, and stays valid when reused later
            // because the data only grows.
            distance = 1 + random() % std::min(data.size(), size_t{2} << random() % 20);
        }
        for (size_t count = random() % (random() % 32 == 0 ? 400 : 20); count > 0; --count) {
            // Copying byte by byte lets a count larger than the distance repeat bytes that this
            // loop has just added.
            data.push_back(data[data.size() - distance]);
        }
    }
    data.resize(size);
    return data;
}

Bytes encode_with_liblzma(const Bytes& data, lzma::Properties properties) {
    lzma_options_lzma options{};
    // The preset fills in lc, lp, pb and the dictionary size, so it has to come before the test's
    // own values.
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    options.lc = properties.lc;
    options.lp = properties.lp;
    options.pb = properties.pb;
    options.dict_size = dictionary;
    // The extended LZMA1 filter with its flags left at zero omits the end marker, which the plain
    // one would write.
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes stream = room_for(data);
    size_t size = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), stream.data(), &size,
                               stream.size()) != LZMA_OK) {
        throw std::runtime_error("liblzma did not encode the data");
    }
    return {stream.data(), stream.data() + size};
}

Bytes encode_with_sdk(const Bytes& data, lzma::Properties properties) {
    CLzmaEncProps options;
    LzmaEncProps_Init(&options);
    options.lc = static_cast<int>(properties.lc);
    options.lp = static_cast<int>(properties.lp);
    options.pb = static_cast<int>(properties.pb);
    options.dictSize = dictionary;
    ISzAlloc heap{[](void*, size_t size) { return std::malloc(size); },
                  [](void*, void* address) { std::free(address); }};
    Bytes stream = room_for(data);
    // Goes in as the capacity and comes back as the number of bytes written.
    size_t size = stream.size();
    Byte header[LZMA_PROPS_SIZE];
    size_t header_size = sizeof header;
    if (LzmaEncode(stream.data(), &size, data.data(), data.size(), &options, header, &header_size,
                   0, nullptr, &heap, &heap) != SZ_OK) {
        throw std::runtime_error("the SDK did not encode the data");
    }
    return {stream.data(), stream.data() + size};
}

// Puts the 13-byte header in front: properties, then dictionary size and data size, both
// little-endian. The default dictionary size becomes 00 00 20 00. Nothing is compared with the
// stream, so a test can pass values that disagree with it.
Bytes with_header(uint8_t properties_byte, uint64_t size, const Bytes& stream,
                  uint32_t dictionary_size) {
    Bytes payload{properties_byte};
    for (int shift = 0; shift < 32; shift += 8) {
        payload.push_back(static_cast<uint8_t>(dictionary_size >> shift));
    }
    for (int shift = 0; shift < 64; shift += 8) {
        payload.push_back(static_cast<uint8_t>(size >> shift));
    }
    payload.insert(payload.end(), stream.begin(), stream.end());
    return payload;
}

void StreamWriter::narrow(uint32_t skipped, uint32_t range) {
    uint64_t carry = skipped;
    // Adds skipped to the end of low_ and carries leftwards: 01 FF plus 1 becomes 02 00. The
    // interval stays inside the initial one, so the carry dies out before the front.
    for (auto byte = low_.rbegin(); carry != 0; ++byte, carry >>= 8) {
        carry += *byte;
        *byte = static_cast<uint8_t>(carry);
    }
    // Below 2^24 both range and low grow by a factor of 256, low by gaining a zero byte. One step
    // is enough, as probabilities stay within 31 to 2017.
    normalised_ = range < 0x01000000;
    range_ = normalised_ ? range << 8 : range;
    if (normalised_) {
        low_.push_back(0);
    }
}

// The probability is that of a zero, out of 2048. From 1024, a zero raises it to 1056 and a one
// lowers it to 992.
void StreamWriter::bit(const std::string& model, uint32_t index, uint32_t value) {
    uint32_t& probability = probabilities_.try_emplace({model, index}, 1024).first->second;
    const uint32_t bound = range_ / 2048 * probability;
    if (value == 0) {
        narrow(0, bound);
        probability += (2048 - probability) / 32;
    } else {
        narrow(bound, range_ - bound);
        probability -= probability / 32;
    }
}

// The node is a leading 1 followed by the bits already written, so each prefix has its own
// probability. Depth 3 and value 5 use nodes 1, 3 and 6. Bits of value above depth are ignored.
void StreamWriter::tree(const std::string& model, uint32_t depth, uint32_t value, bool reverse) {
    for (uint32_t i = 0, node = 1; i < depth; ++i) {
        const uint32_t next = value >> (reverse ? i : depth - 1 - i) & 1;
        bit(model, node, next);
        node = 2 * node + next;
    }
}

// Takes lengths 2 to 273. For 20 it writes two ones, then 2 in the eight-bit tree.
void StreamWriter::write_length(const std::string& model, uint32_t length) {
    bit(model, 0, length >= 10);
    if (length < 10) {
        return tree(model + " low", 3, length - 2);
    }
    bit(model, 1, length >= 18);
    if (length < 18) {
        return tree(model + " middle", 3, length - 10);
    }
    tree(model + " high", 8, length - 18);
}

void StreamWriter::copy(uint32_t length) {
    // Stops early at a distance beyond the output, so invalid matches and the end marker can be
    // written without reading out of bounds.
    for (; length > 0 && distance_ <= output_.size(); --length) {
        output_.push_back(output_[output_.size() - distance_]);
    }
}

StreamWriter& StreamWriter::literals(std::string_view text) {
    for (const uint8_t byte : bytes_of(text)) {
        bit("copy", state_, 0);
        // States from 7 up mean that the last symbol was a copy. The byte at the current distance
        // then selects the models, until the first bit that differs from it.
        bool matching = state_ >= 7;
        const uint32_t match_byte = matching ? output_.at(output_.size() - distance_) : 0;
        for (uint32_t i = 8, node = 1; i-- > 0;) {
            const uint32_t next = uint32_t{byte} >> i & 1;
            const uint32_t expected = match_byte >> i & 1;
            bit(matching ? "matched " + std::to_string(expected) : "plain", node, next);
            matching = matching && next == expected;
            node = 2 * node + next;
        }
        constexpr uint32_t next_state[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
        state_ = next_state[state_];
        output_.push_back(byte);
    }
    return *this;
}

StreamWriter& StreamWriter::match(uint64_t distance, uint32_t length) {
    bit("copy", state_, 1);
    bit("repeat", state_, 0);
    write_length("match length", length);

    // The slot holds the top two bits and the count of those below. Distance 101 gives field 100,
    // five low bits and slot 13; the end marker's field 0xFFFFFFFF gives slot 63.
    const auto field = static_cast<uint32_t>(distance - 1);
    const uint32_t low_bits = field < 4 ? 0 : std::bit_width(field) - 2;
    const uint32_t slot = 2 * low_bits + (field >> low_bits);
    tree("slot " + std::to_string(std::min(length, 5U)), 6, slot);
    if (slot < 14) {
        tree("near " + std::to_string(slot), low_bits, field, true);
    } else {
        // These middle bits have no model: each halves the range, and a one takes the upper half.
        // The lowest four follow in a tree, lowest bit first.
        for (uint32_t i = low_bits; i-- > 4;) {
            narrow((field >> i & 1) * (range_ / 2), range_ / 2);
        }
        tree("align", 4, field, true);
    }
    state_ = state_ < 7 ? 7 : 10;
    distance_ = distance;
    copy(length);
    return *this;
}

void StreamWriter::begin_repeat(bool is_long) {
    bit("copy", state_, 1);
    bit("repeat", state_, 1);
    bit("older", state_, 0);
    bit("long", state_, is_long);
    // Changed last, because the four bits above are coded under the old state.
    state_ = state_ >= 7 ? 11 : is_long ? 8 : 9;
}

StreamWriter& StreamWriter::repeat(uint32_t length) {
    begin_repeat(true);
    write_length("repeat length", length);
    copy(length);
    return *this;
}

StreamWriter& StreamWriter::short_repeat() {
    begin_repeat(false);
    copy(1);
    return *this;
}
