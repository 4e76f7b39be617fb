/*
 * Puts failures into words: a code becomes its name, and a RunError becomes one line of bounded
 * length holding code, name and detail. Both functions that shorten text count the mark within the
 * limit, so what they show of a text never exceeds it.
 */
#include "base/run_error.h"

namespace nodalyx {

std::string errorCodeName(int code) {
    switch (code) {
        case errc::illegalFunctionCall:
            return "illegal function call";
        case errc::outOfMemory:
            return "out of memory";
        case errc::subscriptOutOfRange:
            return "subscript out of range";
        case errc::fileNotFound:
            return "file not found";
        case errc::deviceIoError:
            return "device I/O error";
        case errc::diskFull:
            return "disk full";
        case errc::inputPastEndOfFile:
            return "input past end of file";
        case errc::badRecordNumber:
            return "bad record number";
        case errc::tooManyFiles:
            return "too many files";
        case errc::permissionDenied:
            return "permission denied";
        case errc::pathFileAccessError:
            return "path/file access error";
        case errc::pathNotFound:
            return "path not found";
        default:
            // Codes without a case, internalError among them, end up here, so 51 gives "error 51".
            return "error " + std::to_string(code);
    }
}

std::string shownText(std::string_view text) {
    constexpr std::string_view mark = "...";
    if (text.size() <= longestShownText) return std::string(text);
    // With a limit of 200, a longer text keeps its first 197 characters before the three of the
    // mark.
    return std::string(text.substr(0, longestShownText - mark.size())) + std::string(mark);
}

std::string describe(const RunError& error) {
    std::string_view detail = error.detail();
    std::string shown;
    if (detail.size() <= longestShownDetail) {
        shown = detail;
    } else {
        constexpr std::string_view mark = " ... ";
        std::size_t end = longestShownText;
        // 595 characters from the start, 5 of the mark and the last 200 add up to the 800 allowed.
        shown = std::string(detail.substr(0, longestShownDetail - end - mark.size())) +
                std::string(mark) + std::string(detail.substr(detail.size() - end));
    }
    return "error " + std::to_string(error.code()) + " (" + errorCodeName(error.code()) +
           "): " + shown;
}

}  // namespace nodalyx
