// The image tests build as a user does, by running make. They run in the project's root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "board/first_stage.h"
#include "tests/streams.h"

// A temporary folder.
class Folder {
public:
    Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    [[nodiscard]] const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Returns the new file's path.
    [[nodiscard]] std::string add(const std::string& name, const Bytes& bytes) const;

private:
    std::string path_;
};

struct Result {
    int status;
    std::string output;
    std::string errors;
};

// No shell is involved.
Result run(std::vector<std::string> command);

// A program of the cross toolchain, such as "readelf".
std::string cross(const std::string& tool);

std::string read_text(const std::string& path);

testing::AssertionResult contains(const std::string& text, const std::string& part);

// The outputs of one successful make image or make link.
class Image {
public:
    static Image of_kernel(const Bytes& kernel) { return {"image", "KERNEL=", kernel}; }
    static Image of_payload(const Bytes& payload) { return {"link", "PAYLOAD=", payload}; }

    [[nodiscard]] std::string path(const std::string& name) const { return folder_ / name; }
    [[nodiscard]] Bytes raw() const { return read_file(path("loader.bin")); }
    [[nodiscard]] uint32_t symbol(std::string_view name) const { return link_.symbol(name); }
    [[nodiscard]] const std::string& make_output() const { return make_output_; }

    // Places loader.elf, with test_arguments.
    void load(Board& board) const;

private:
    Image(const std::string& goal, const std::string& variable, const Bytes& input);

    Folder folder_;
    std::string make_output_;
    ElfFile link_;
};

constexpr uint32_t test_ram_size = 64 << 20;
constexpr ArgumentRegisters test_arguments{0x11111111, 0x82000010, 0x80001004, 0xFEDCBA98};

// As they are on the line.
inline const std::string banner =
    "\n\r\n\rVantrel kernel loader for MIPS based SoC\n\r"
    "Copyright (C) 2026 the Vantrel project\n\r";
inline const std::string good_boot =
    banner + "Decompressing kernel... done!\n\rStarting kernel at 80001000...\n\r\n\r";

// With lc 1, lp 2 and pb 2.
Bytes payload_of(const Bytes& kernel);

Bytes copy_of_ram(Board& board, uint32_t address, size_t size);
std::vector<uint32_t> words_at(Board& board, uint32_t address, size_t count);

// Runs up to the first instruction of run_loader.
testing::AssertionResult run_startup(Board& board, const Image& image);

// Runs the loader, and checks all that a kernel may rely on but the caches.
void expect_boot(Board& board, const Bytes& kernel);

// The emulator has no caches and hides most of coprocessor 0, so these instructions are recorded as
// they execute: "cache 0x15 0x82000000", "mtc0 12 0x10000000", "sync", "ehb". So are "jalr" and
// "jr.hb", which the loader's plain jumps must not turn into.
class SystemTrace {
public:
    using Events = std::vector<std::string>;

    SystemTrace(Board& board, const Image& image, uint32_t load_address);

    // What happened since the last call.
    Events take() { return std::exchange(events_, {}); }

    // Both operations on each line from `first` up to `end`.
    static Events cache_walk(uint32_t first, uint32_t end);

private:
    Events events_;
};
