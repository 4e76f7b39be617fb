// A path handed to the system, made in place: on the stack when it fits, as a board's paths do,
// else on the heap.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace nodalyx {

/// Room for a text of a given length, always followed by a NUL; the caller writes the text.
class PathText {
public:
    explicit PathText(std::size_t size) : size_(size) {
        if (size >= room_.size()) {
            large_ = std::make_unique_for_overwrite<char[]>(size + 1);
            text_ = large_.get();
        }
        text_[size] = '\0';
    }
    PathText(const PathText&) = delete;
    PathText& operator=(const PathText&) = delete;

    char* data() { return text_; }
    const char* c_str() const { return text_; }
    std::string_view view() const { return {text_, size_}; }
    /// Ends the text after its first `size` characters.
    void shorten(std::size_t size) {
        size_ = size;
        text_[size] = '\0';
    }

private:
    std::array<char, 256> room_;  // not cleared: only what the caller writes is used
    std::unique_ptr<char[]> large_;
    char* text_ = room_.data();
    std::size_t size_;
};

}  // namespace nodalyx
