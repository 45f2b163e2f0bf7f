// Whole-file input and output for the host programs.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct FileError : std::runtime_error {
    FileError(const std::string& path, const std::string& problem)
        : std::runtime_error(path + ": " + problem) {}
};

// Each of these throws FileError. Anything but a regular file is refused.
uint64_t size_of_file(const std::string& path);
Bytes read_file(const std::string& path, uint64_t at_most = UINT64_MAX);
void write_file(const std::string& path, std::span<const uint8_t> bytes);
