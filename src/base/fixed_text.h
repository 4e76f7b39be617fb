// Fixed-width text fields, NUL-filled until stored into, as the node table and the records keep
// them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace nodalyx {

/// A text field of exactly W single-byte characters. Until something is stored into it, it
/// holds NUL characters, which reach the display files as NUL bytes. Storing copies the first
/// W characters of a text and fills the rest with spaces. Reading yields all W characters.
template <std::size_t W>
class FixedText {
public:
    static constexpr std::size_t width = W;

    FixedText() { chars_.fill('\0'); }
    explicit FixedText(std::string_view text) { store(text); }

    void store(std::string_view text) {
        std::size_t n = std::min(text.size(), W);
        std::copy_n(text.begin(), n, chars_.begin());
        std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(), ' ');
    }
    std::string_view view() const { return {chars_.data(), W}; }
    char first() const { return chars_[0]; }

    bool operator==(const FixedText&) const = default;

private:
    std::array<char, W> chars_;
};

}  // namespace nodalyx
