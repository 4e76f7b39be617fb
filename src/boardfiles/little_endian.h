// Little-endian integers read from the bytes of the BBS's records.
#pragma once

#include <cstdint>
#include <span>

namespace nodalyx {

/// The signed 16-bit integer stored least significant byte first at `offset`.
inline std::int16_t signed16At(std::span<const unsigned char> bytes, std::size_t offset) {
    auto value = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    return static_cast<std::int16_t>(value);
}

}  // namespace nodalyx
