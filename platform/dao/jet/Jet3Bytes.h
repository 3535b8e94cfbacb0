// Little-endian integers into a byte buffer, for the Jet 3.0 writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dao::jetfile::jet3 {

// Stores the low `bytes` bytes of `value` at `at`, least significant first.
inline void PutLe(char* at, std::uint64_t value, std::size_t bytes) noexcept {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace dao::jetfile::jet3
