// The emulated board's first-stage boot loader.
#pragma once

#include <array>

#include "board/board.h"
#include "image/elf_file.h"

using ArgumentRegisters = std::array<uint32_t, 4>;

// Nearly 600 instructions for each byte of the largest kernel, so only a runaway loader meets it.
constexpr uint64_t loader_budget = 20'000'000'000;

// Writes an argument vector below the kernel, where the loader never goes, and returns the
// arguments that Linux expects: argc, argv and two zeros.
[[nodiscard]] ArgumentRegisters place_command_line(Board& board, const std::string& text);

// Each leaves the processor at the image's first instruction.
void load_raw_image(Board& board, std::span<const uint8_t> image, uint32_t address,
                    const ArgumentRegisters& arguments);
void load_boot_image_file(Board& board, const ElfFile& file, const ArgumentRegisters& arguments);

// Runs the loader. If the run arrives, the processor is at the kernel's first instruction.
[[nodiscard]] Stop run_to_kernel(Board& board);
