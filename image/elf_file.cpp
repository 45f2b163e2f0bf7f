#include "image/elf_file.h"

#include <algorithm>
#include <cstring>

bool has_elf_magic(std::span<const uint8_t> bytes) {
    return bytes.size() >= SELFMAG && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

std::span<const uint8_t> ElfFile::slice(size_t offset, size_t size) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) {
        throw FileError(path_, "is cut short; build it again");
    }
    return std::span(bytes_).subspan(offset, size);
}

template <typename Record>
Record ElfFile::record(size_t table, size_t index) const {
    Record result;
    std::memcpy(&result, slice(table + index * sizeof result, sizeof result).data(), sizeof result);
    return result;
}

ElfFile::ElfFile(std::string path) : path_(std::move(path)), bytes_(read_file(path_)) {
    if (has_elf_magic(bytes_)) {
        header_ = record<Elf32_Ehdr>(0, 0);
    }
    if (header_.e_ident[EI_CLASS] != ELFCLASS32 || header_.e_machine != EM_MIPS) {
        throw FileError(path_, "is not a little-endian MIPS32 ELF file; make image writes one");
    }
}

std::vector<ElfFile::Segment> ElfFile::loadable_segments() const {
    std::vector<Segment> segments;
    for (size_t i = 0; i < header_.e_phnum; ++i) {
        const auto segment = record<Elf32_Phdr>(header_.e_phoff, i);
        if (segment.p_type == PT_LOAD) {
            segments.push_back({segment.p_paddr, slice(segment.p_offset, segment.p_filesz)});
        }
    }
    return segments;
}

uint32_t ElfFile::symbol(std::string_view name) const {
    for (size_t i = 0; i < header_.e_shnum; ++i) {
        const auto table = record<Elf32_Shdr>(header_.e_shoff, i);
        if (table.sh_type != SHT_SYMTAB) {
            continue;
        }
        const auto names = record<Elf32_Shdr>(header_.e_shoff, table.sh_link);
        for (size_t j = 0; j < table.sh_size / sizeof(Elf32_Sym); ++j) {
            const auto entry = record<Elf32_Sym>(table.sh_offset, j);
            const auto text = slice(names.sh_offset + entry.st_name, names.sh_size - entry.st_name);
            if (std::string(text.begin(), std::ranges::find(text, 0)) == name) {
                return entry.st_value;
            }
        }
    }
    throw FileError(path_, "has no symbol " + std::string(name) + "; name a loader.debug.elf");
}
