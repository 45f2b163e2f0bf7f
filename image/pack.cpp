// The host's share of building an image. image/make-image.sh runs these steps round the link.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "image/boot_image_file.h"
#include "image/compress.h"
#include "image/elf_file.h"
#include "image/memory_map.h"
#include "loader/lzma_decoder.h"

namespace {

constexpr const char* usage =
    "usage: pack kernel KERNEL PAYLOAD       compress a raw kernel, and check the result\n"
    "       pack payload FILE PAYLOAD        take a ready-made payload\n"
    "       pack wrap RAW_IMAGE BOOT_IMAGE   write the boot image file\n"
    "       pack report PAYLOAD DEBUG_ELF    print the sizes and the RAM needed";

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char character : text) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

std::string objcopy_command(const std::string& path) {
    const char* const prefix = std::getenv("CROSS_COMPILE");
    return std::string(prefix != nullptr ? prefix : "") +
           "objcopy -O binary -R '.note*' -R .reginfo -R .MIPS.abiflags " + shell_quoted(path) +
           " kernel.bin";
}

Bytes read_kernel(const std::string& path) {
    // An ELF file with debug information is often above the limit too, but has a better cure.
    if (has_elf_magic(read_file(path, SELFMAG))) {
        throw FileError(path, "is an ELF file; make a raw kernel with: " + objcopy_command(path));
    }
    const uint64_t size = size_of_file(path);
    if (size == 0) {
        throw FileError(path, "is empty; name a raw kernel");
    }
    if (size > MAX_KERNEL_SIZE) {
        throw FileError(path, "is " + std::to_string(size) + " bytes, above the limit of " +
                                  std::to_string(MAX_KERNEL_SIZE) + "; use a smaller kernel");
    }
    return read_file(path);
}

Bytes compress_kernel(const std::string& path) {
    const Bytes kernel = read_kernel(path);
    const bool terminal = isatty(STDERR_FILENO) != 0;
    Bytes payload = compress(kernel, [&](size_t percent) {
        if (terminal) {
            std::fprintf(stderr, "\r  LZMA    %3zu%%", percent);
        }
    });
    if (terminal) {
        std::fputc('\n', stderr);
    }
    if (!decodes_to(payload, kernel)) {
        throw FileError(path,
                        "does not decode to itself once compressed; this is a fault in the decoder "
                        "or in liblzma, so please report it");
    }
    return payload;
}

Bytes read_payload(const std::string& path) {
    // Whatever is cut off here, what is left is still too long for the link, which says so.
    Bytes payload = read_file(path, MAX_IMAGE_SIZE);
    if (payload.size() < PAYLOAD_HEADER_SIZE) {
        throw FileError(path, "is " + std::to_string(payload.size()) + " bytes, shorter than the " +
                                  std::to_string(PAYLOAD_HEADER_SIZE) +
                                  "-byte payload header; name an LZMA-alone stream");
    }
    return payload;
}

void report(const PayloadHeader& header, const ElfFile& link) {
    uint32_t ram = link.symbol("decoder_workspace") - KSEG0_BASE;
    // With bad properties the loader halts before it touches the workspace.
    if (header.properties_byte < lzma::properties_limit) {
        ram += lzma::workspace_cells(lzma::split_properties(header.properties_byte)) *
               uint32_t{sizeof(lzma::Cell)};
    }
    constexpr double mebibyte = 1 << 20;
    std::printf("Kernel:     %10u bytes\n", header.kernel_size);
    std::printf("Image:      %10u bytes\n", link.symbol("image_end") - LINK_BASE);
    std::printf("RAM needed: %10u bytes (%.1f MiB)\n", ram, ram / mebibyte);
}

void run(const std::string& step, const std::string& first, const std::string& second) {
    if (step == "kernel") {
        write_file(second, compress_kernel(first));
    } else if (step == "payload") {
        write_file(second, read_payload(first));
    } else if (step == "wrap") {
        write_file(second, make_boot_image_file(read_file(first)));
    } else if (step == "report") {
        report(header_of(read_payload(first)), ElfFile(second));
    } else {
        throw std::runtime_error(usage);
    }
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) {
        throw std::runtime_error(usage);
    }
    run(argv[1], argv[2], argv[3]);
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
}
