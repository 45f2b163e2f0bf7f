// The file's layout is an interface, exact to the byte, so no linker is left to choose it:
//
//     ELF header, program header, zeros up to 0x1000
//     .text: the loader image
//     .symtab, .strtab, .shstrtab
//     section headers
//
// Every address in it is a load address. Only the image itself knows of the link base.

#include "image/boot_image_file.h"

#include <elf.h>

#include <bit>
#include <cstring>
#include <string_view>

#include "image/memory_map.h"

static_assert(std::endian::native == std::endian::little,
              "records are stored as the host has them");

namespace {

constexpr uint32_t page_size = 0x1000;
constexpr uint32_t table_alignment = 4;
constexpr uint32_t first_global_symbol = 2;

enum SectionIndex : uint16_t { text = 1, symtab, strtab, shstrtab, section_count };

class StringTable {
public:
    uint32_t add(std::string_view name) {
        const auto offset = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        bytes_.push_back(0);
        return offset;
    }

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_{0};
};

// Appends the records behind a fill of zeros, and returns their offset.
template <typename Records>
uint32_t append(Bytes& file, const Records& records, uint32_t alignment) {
    const auto bytes = std::as_bytes(std::span(records));
    const size_t offset = (file.size() + alignment - 1) / alignment * alignment;
    file.resize(offset + bytes.size());
    std::memcpy(&file[offset], bytes.data(), bytes.size());
    return static_cast<uint32_t>(offset);
}

template <typename Records>
void append_section(Bytes& file, Elf32_Shdr& section, const Records& records) {
    section.sh_offset = append(file, records, section.sh_addralign);
    section.sh_size = static_cast<uint32_t>(file.size()) - section.sh_offset;
}

std::vector<Elf32_Sym> make_symbols(StringTable& names, uint32_t image_size) {
    const auto global = [&](std::string_view name, uint32_t value, uint16_t section) {
        return Elf32_Sym{.st_name = names.add(name),
                         .st_value = value,
                         .st_info = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE),
                         .st_shndx = section};
    };
    return {
        {},
        {.st_value = KERNEL_LOAD_ADDRESS,
         .st_info = ELF32_ST_INFO(STB_LOCAL, STT_SECTION),
         .st_shndx = text},
        global("startup", KERNEL_LOAD_ADDRESS, text),
        global("_binary_loader_bin_size", image_size, SHN_ABS),
        global("_binary_loader_bin_start", KERNEL_LOAD_ADDRESS, text),
        global("_binary_loader_bin_end", KERNEL_LOAD_ADDRESS + image_size, text),
    };
}

void write_headers(Bytes& file, uint32_t image_size, uint32_t section_headers_offset) {
    const Elf32_Ehdr header{
        .e_ident = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2LSB, EV_CURRENT},
        .e_type = ET_EXEC,
        .e_machine = EM_MIPS,
        .e_version = EV_CURRENT,
        .e_entry = KERNEL_LOAD_ADDRESS,
        .e_phoff = sizeof(Elf32_Ehdr),
        .e_shoff = section_headers_offset,
        .e_ehsize = sizeof(Elf32_Ehdr),
        .e_phentsize = sizeof(Elf32_Phdr),
        .e_phnum = 1,
        .e_shentsize = sizeof(Elf32_Shdr),
        .e_shnum = section_count,
        .e_shstrndx = shstrtab,
    };
    const Elf32_Phdr segment{
        .p_type = PT_LOAD,
        .p_offset = page_size,
        .p_vaddr = KERNEL_LOAD_ADDRESS,
        .p_paddr = KERNEL_LOAD_ADDRESS,
        .p_filesz = image_size,
        .p_memsz = image_size,
        .p_flags = PF_R | PF_X,
        .p_align = page_size,
    };
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(&file[header.e_phoff], &segment, sizeof segment);
}

}  // namespace

Bytes make_boot_image_file(std::span<const uint8_t> image) {
    const auto image_size = static_cast<uint32_t>(image.size());

    StringTable section_names;
    Elf32_Shdr sections[section_count] = {};
    sections[symtab] = {.sh_name = section_names.add(".symtab"),
                        .sh_type = SHT_SYMTAB,
                        .sh_link = strtab,
                        .sh_info = first_global_symbol,
                        .sh_addralign = table_alignment,
                        .sh_entsize = sizeof(Elf32_Sym)};
    sections[strtab] = {
        .sh_name = section_names.add(".strtab"), .sh_type = SHT_STRTAB, .sh_addralign = 1};
    sections[shstrtab] = {
        .sh_name = section_names.add(".shstrtab"), .sh_type = SHT_STRTAB, .sh_addralign = 1};
    sections[text] = {.sh_name = section_names.add(".text"),
                      .sh_type = SHT_PROGBITS,
                      .sh_flags = SHF_ALLOC | SHF_EXECINSTR,
                      .sh_addr = KERNEL_LOAD_ADDRESS,
                      .sh_addralign = 1};

    StringTable symbol_names;
    Bytes file(page_size);
    append_section(file, sections[text], image);
    append_section(file, sections[symtab], make_symbols(symbol_names, image_size));
    append_section(file, sections[strtab], symbol_names.bytes());
    append_section(file, sections[shstrtab], section_names.bytes());
    write_headers(file, image_size, append(file, sections, table_alignment));
    return file;
}
