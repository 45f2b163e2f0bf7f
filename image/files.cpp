#include "image/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

FileError unreadable(const std::string& path, const std::string& reason) {
    return {path, "cannot be read (" + reason + "); check its name and permissions"};
}

}  // namespace

uint64_t size_of_file(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        throw unreadable(path, error.message());
    }
    if (is_directory(status)) {
        throw FileError(path, "is a folder; name a file");
    }
    if (!is_regular_file(status)) {
        throw FileError(path, "is not a regular file; copy its contents to one");
    }
    return std::filesystem::file_size(path);
}

Bytes read_file(const std::string& path, uint64_t at_most) {
    Bytes bytes(std::min(size_of_file(path), at_most));
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    if (!file) {
        throw unreadable(path, file.eof() ? "it ends early" : std::strerror(errno));
    }
    return bytes;
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    file.close();
    if (!file) {
        throw FileError(path, std::string("cannot be written (") + std::strerror(errno) +
                                  "); check the folder's permissions and free space");
    }
}
