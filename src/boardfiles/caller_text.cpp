#include "boardfiles/caller_text.h"

namespace nodalyx {

std::string callerText(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    return safe;
}

}  // namespace nodalyx
