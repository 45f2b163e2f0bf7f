// The LZMA SDK's decoder behind our decoder's interface. The benchmark links a second loader with
// this file in place of loader/lzma_decoder.cpp, so that both are measured in the same boot.

#include <lzma/LzmaDec.h>

#include "loader/lzma_decoder.h"

namespace {

// The SDK asks once for memory, for its probabilities.
struct WorkspaceAllocator : ISzAlloc {
    std::span<lzma::Cell> workspace;
};

void* allocate(void* allocator, size_t size) {
    const auto workspace = static_cast<WorkspaceAllocator*>(allocator)->workspace;
    return size <= workspace.size_bytes() ? workspace.data() : nullptr;
}

void release(void* /*allocator*/, void* /*address*/) {}

}  // namespace

// The SDK uses this for the last few bytes of the input only.
extern "C" void* memcpy(void* to, const void* from, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        static_cast<uint8_t*>(to)[i] = static_cast<const uint8_t*>(from)[i];
    }
    return to;
}

lzma::Outcome lzma::decode(Properties properties, std::span<const uint8_t> input,
                           std::span<uint8_t> output, std::span<Cell> workspace) {
    // The largest dictionary there is, since a match may reach back over all of the output.
    const Byte header[LZMA_PROPS_SIZE] = {join_properties(properties), 0xFF, 0xFF, 0xFF, 0xFF};
    WorkspaceAllocator allocator{{allocate, release}, workspace};
    SizeT input_size = input.size();
    SizeT output_size = output.size();
    ELzmaStatus status{};
    const SRes result = LzmaDecode(output.data(), &output_size, input.data(), &input_size, header,
                                   sizeof header, LZMA_FINISH_ANY, &status, &allocator);
    return result == SZ_OK ? Outcome::success : Outcome::data_error;
}
