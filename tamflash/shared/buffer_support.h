#pragma once
// Small helpers shared by the controller memory, stress and NOR commands: fresh transfer
// buffers, a minimum buffer size, and reading the first bytes of a file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "tamflash/context.h"

namespace tamflash {

// Replaces `buffer` with a fresh one of `size` bytes, cleared so that no stale bytes are sent.
inline void FreshBuffer(Context& ctx, Buffer& buffer, std::size_t size) {
    ctx.Reallocate(buffer, size);  // cleared
}

// Makes sure `buffer` holds at least `size` bytes (a fresh cleared one when it does not).
inline void EnsureBuffer(Context& ctx, Buffer& buffer, std::size_t size) {
    if (buffer.data == nullptr || buffer.size < size) {
        FreshBuffer(ctx, buffer, size);
    }
}

// Reads up to `size` bytes of `in` into `data`; returns how many arrived.
inline std::size_t ReadUpTo(std::istream& in, std::uint8_t* data, std::size_t size) {
    in.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(size));
    const std::streamsize got = in.gcount();
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Opens a file of the working directory (or the path the user named) for binary reading.
inline std::ifstream OpenForReading(const std::string& name) {
    return std::ifstream(name, std::ios::binary);
}

}  // namespace tamflash
