/*
 * Copies the text and cleans the copy, leaving the original untouched.
 */
#include "boardfiles/caller_text.h"

namespace nodalyx {

std::string callerText(std::string_view text) {
    std::string safe(text);
    makeCallerTextSafe(safe);
    return safe;
}

}  // namespace nodalyx
