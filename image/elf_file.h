// Reads a little-endian ELF32 file for MIPS. Whatever is wrong with it is thrown as a FileError.
#pragma once

#include <elf.h>

#include <string_view>

#include "image/files.h"

[[nodiscard]] bool has_elf_magic(std::span<const uint8_t> bytes);

class ElfFile {
public:
    struct Segment {
        uint32_t address;
        std::span<const uint8_t> bytes;
    };

    explicit ElfFile(std::string path);

    [[nodiscard]] uint32_t entry() const { return header_.e_entry; }
    [[nodiscard]] std::vector<Segment> loadable_segments() const;
    [[nodiscard]] uint32_t symbol(std::string_view name) const;

private:
    [[nodiscard]] std::span<const uint8_t> slice(size_t offset, size_t size) const;

    template <typename Record>
    Record record(size_t table, size_t index) const;

    std::string path_;
    Bytes bytes_;
    Elf32_Ehdr header_{};
};
