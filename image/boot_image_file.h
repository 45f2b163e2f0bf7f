#pragma once

#include "image/files.h"

// Wraps the raw loader image in the ELF file that a first-stage boot loader places and enters.
[[nodiscard]] Bytes make_boot_image_file(std::span<const uint8_t> image);
