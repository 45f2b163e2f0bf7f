/*
 * Links images of chosen sizes and compares their files, symbols and contents with exact values.
 * Most expected numbers derive from the image size: the image starts at 0x82000000, its end is
 * rounded up to 32 bytes, and the loader's writable words lie 0x80000 beyond that. The last test
 * adds objects that the link must turn down.
 */
#include <algorithm>
#include <sstream>

#include "tests/image/support.h"

using namespace std::string_literals;

namespace {

// A payload padded so that the image has this size.
Image image_of_size(uint32_t size) {
    Bytes payload = payload_of({1});
    // A first build tells where the payload begins, and the caller then builds again with the
    // padded one. This holds only while payload_start does not depend on the payload's length. The
    // size must exceed what precedes the payload, or the unsigned subtraction wraps.
    payload.resize(size - (Image::of_payload(payload).symbol("payload_start") - 0x82000000), 0xEE);
    return Image::of_payload(payload);
}

// With one space between words.
std::string readelf(const Image& image) {
    const Result result = run({cross("readelf"), "-hlSsW", image.path("loader.elf")});
    EXPECT_EQ(result.errors, "");
    std::istringstream words(result.output);
    std::string text;
    // Each word gets a space after it, the last one too, so the expected texts end in a space.
    // That keeps a final "1" from matching the start of "10".
    for (std::string word; words >> word;) {
        text += word + " ";
    }
    return text;
}

TEST(Layout, TheBootImageFileIsExact) {
    // The image lies at file offset 0x1000 and ends at 0x6AD38A, which alignment to 4 turns into
    // 0x6AD38C for the symbol table. Six symbols of 16 bytes, 81 and 33 bytes of names and 2 of
    // padding lead to the section headers at 0x6AD460, or 7001184.
    const Image image = image_of_size(0x6AC38A);
    const std::string report = readelf(image);
    for (const char* expected : {
             "Magic: 7f 45 4c 46 01 01 01 00 00 00 00 00 00 00 00 00 ",
             "Type: EXEC (Executable file) Machine: MIPS R3000 Version: 0x1 "
             "Entry point address: 0x80001000 Start of program headers: 52 (bytes into file) "
             "Start of section headers: 7001184 (bytes into file) Flags: 0x0 "
             "Size of this header: 52 (bytes) Size of program headers: 32 (bytes) "
             "Number of program headers: 1 Size of section headers: 40 (bytes) "
             "Number of section headers: 5 Section header string table index: 4 ",
             "[ 0] NULL 00000000 000000 000000 00 0 0 0 "
             "[ 1] .text PROGBITS 80001000 001000 6ac38a 00 AX 0 0 1 "
             "[ 2] .symtab SYMTAB 00000000 6ad38c 000060 10 3 2 4 "
             "[ 3] .strtab STRTAB 00000000 6ad3ec 000051 00 0 0 1 "
             "[ 4] .shstrtab STRTAB 00000000 6ad43d 000021 00 0 0 1 ",
             "LOAD 0x001000 0x80001000 0x80001000 0x6ac38a 0x6ac38a R E 0x1000 ",
             "0: 00000000 0 NOTYPE LOCAL DEFAULT UND "
             "1: 80001000 0 SECTION LOCAL DEFAULT 1 .text "
             "2: 80001000 0 NOTYPE GLOBAL DEFAULT 1 startup "
             "3: 006ac38a 0 NOTYPE GLOBAL DEFAULT ABS _binary_loader_bin_size "
             "4: 80001000 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_start "
             "5: 806ad38a 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_end ",
         }) {
        EXPECT_TRUE(contains(report, expected));
    }

    const std::string file = read_text(image.path("loader.elf"));
    // Five section headers of 40 bytes end the file: 7001184 + 200.
    EXPECT_EQ(file.size(), 7'001'384U);
    // The ELF header and one program header take 52 + 32 = 0x54 bytes, and zeros fill the 4012
    // bytes up to 0x1000.
    EXPECT_EQ(file.substr(0x54, 4012), std::string(4012, '\0'));
    // Without the s suffix the literal would end at its first zero byte, and the two bytes of
    // padding would be lost.
    EXPECT_TRUE(file.substr(0x1000, 0x6AC38C) == read_text(image.path("loader.bin")) + "\0\0"s);
    EXPECT_EQ(file.substr(0x6AD3EC, 81 + 33 + 2),
              "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
              "_binary_loader_bin_end\0\0.symtab\0.strtab\0.shstrtab\0.text\0\0\0"s);
}

TEST(Layout, WhatIsNotStoredMovesWithTheImageEnd) {
    const struct {
        uint32_t image_size;
        // The image size rounded up to 32, plus 0x80000 and the link base: 0x8001 gives 0x8020,
        // then 0x88020, so 0x82088020. 0x7FFF and 0x8000 share a result, as both round to 0x8000.
        uint32_t words;
        const char* symtab_offset;
    } cases[] = {
        {0x6AC38A, 0x8272C3A0, "6ad38c"},    {0x7FFF, 0x82088000, "009000"},
        {0x8000, 0x82088000, "009000"},      {0x8001, 0x82088020, "009004"},
        {0x01F7F000, 0x83FFF000, "1f80000"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(hex(test.image_size));
        const Image image = image_of_size(test.image_size);
        EXPECT_EQ(size_of_file(image.path("loader.bin")), test.image_size);
        EXPECT_TRUE(contains(readelf(image), "SYMTAB 00000000 "s + test.symtab_offset));
        for (const auto& [name, offset] :
             std::map<std::string, uint32_t>{{"payload_remaining", 0},
                                             {"payload_cursor", 4},
                                             {"decoder_props", 8},
                                             {"kernel_size", 24},
                                             {"kernel_load_addr", 28},
                                             {"initial_stack_pointer", 0x2010},
                                             {"decoder_workspace", 0x2020}}) {
            EXPECT_EQ(image.symbol(name), test.words + offset) << name;
        }
    }
}

TEST(Layout, TheImageIsCodeThenAlignedTextsThenThePayload) {
    const Bytes payload = payload_of(sample_data(500));
    const Image image = Image::of_payload(payload);
    const std::string raw = read_text(image.path("loader.bin"));
    const size_t code_size = image.symbol("code_end") - 0x82000000;
    const size_t payload_offset = raw.size() - payload.size();
    EXPECT_LE(payload_offset, 16U * 1024);
    EXPECT_EQ(bytes_of(raw.substr(payload_offset)), payload);

    // Struck out text by text, the string region leaves only its first word, the empty text.
    std::string strings = raw.substr(code_size, payload_offset - code_size);
    EXPECT_EQ(strings.substr(0, 4), std::string(4, '\0'));
    for (std::string text :
         {"\n\nVantrel kernel loader for MIPS based SoC\n",
          "Copyright (C) 2026 the Vantrel project\n", "Incorrect LZMA stream properties!\n",
          "Kernel too large!\n", "Decompressing kernel... ", "done!\n", "failed, ", "data error!\n",
          "\nSystem halted!\n", "Starting kernel at %08x...\n\n", "fatal error in lp_Print!"}) {
        // Pads with zeros to a multiple of four, always with at least one: the 6 bytes of
        // "done!\n" become 8, and the 8 of "failed, " become 12.
        text.resize(text.size() / 4 * 4 + 4);
        const size_t offset = strings.find(text);
        // A missing text fails here too, because npos leaves the remainder 3. Each piece erased is
        // a multiple of four long, so the alignment of the texts still to come is kept.
        ASSERT_EQ(offset % 4, 0U) << text;
        strings.erase(offset, text.size());
    }
    EXPECT_EQ(strings, std::string(4, '\0'));
}

TEST(Layout, TheLinkRefusesDataThatHasNoPlace) {
    // Each source breaks one rule of the link. The table alone takes 0x4000 bytes, the full 16 KiB
    // that may precede the payload. It is extern because a const is otherwise internal, and the
    // compiler may drop it when unused.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"int ninth_word;", "exactly the eight words"},
        {"int initialised = 1;", "initialised writable data"},
        {"[[gnu::constructor]] void constructor() { asm(\"nop\"); }", "static constructors"},
        {"extern const char table[0x4000] = {1};", "half of the instruction cache"},
    };
    const Folder folder;
    const std::string payload = folder.add("payload", payload_of({1}));
    for (const auto& test : cases) {
        // Without these flags the object could bring small data or unwind sections, and the link
        // might fail for a reason other than the one under test.
        ASSERT_EQ(run({cross("g++"), "-c", "-msoft-float", "-mno-abicalls", "-fno-pic", "-G0",
                       "-fno-asynchronous-unwind-tables", "-fno-exceptions",
                       folder.add("extra.cpp", bytes_of(test.source)), "-o", folder / "extra.o"})
                      .status,
                  0);
        // make itself expands the $(call ...) text, so the loader's own objects stay in the list
        // and extra.o joins them.
        const Result result =
            run({"make", "link", "PAYLOAD=" + payload, "OUT=" + folder.path(),
                 "LOADER_OBJECTS=$(call objects,mips,$(LOADER)) " + folder / "extra.o"});
        EXPECT_NE(result.status, 0);
        EXPECT_TRUE(contains(result.errors, test.message));
    }
}

}  // namespace
