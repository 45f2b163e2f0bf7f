// Makes and reads payloads on the host. loader/payload.h gives the format.
#pragma once

#include <functional>

#include "image/files.h"

struct PayloadHeader {
    uint32_t properties_byte;
    uint32_t kernel_size;
};

// The payload must be at least as long as a header.
[[nodiscard]] PayloadHeader header_of(std::span<const uint8_t> payload);

// Tells `progress` the percentage done from time to time.
[[nodiscard]] Bytes compress(std::span<const uint8_t> kernel,
                             const std::function<void(size_t)>& progress);

// Whether the loader's own decoder turns the payload into exactly this kernel.
[[nodiscard]] bool decodes_to(std::span<const uint8_t> payload, std::span<const uint8_t> kernel);
