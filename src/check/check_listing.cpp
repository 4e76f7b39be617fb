/*
 * Turns findings into the printed report: formatFindings sorts its own copy by line, writes an
 * entry for each, counts errors and warnings on the way and closes with the totals. The path and
 * the texts go through shownOnOneLine, so a line break in them cannot split an entry.
 */
#include "check/check_listing.h"

#include <algorithm>

#include "base/run_error.h"

namespace nodalyx {

namespace {

/// A text on one line of a terminal: control characters (an LF in a value, an escape byte
/// from a file someone else wrote) shown as C escapes.
std::string shownOnOneLine(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged; those below 0x20 and 0x7F are escaped.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            // The high four bits give the first digit and the low four the second: byte 27 becomes
            // \x1B.
            shown += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        }
    }
    return shown;
}

}  // namespace

std::string formatFindings(std::string_view configPath, std::vector<Finding> findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    std::string text;
    int errors = 0;
    int warnings = 0;
    for (const Finding& f : findings) {
        bool error = f.severity == Finding::Severity::error;
        (error ? errors : warnings) += 1;
        text += shownOnOneLine(shownText(configPath)) +
                (f.line > 0 ? ":" + std::to_string(f.line) : "") +
                (error ? ": error: " : ": warning: ") + shownOnOneLine(f.text) + "\n";
    }
    auto count = [](int n, std::string_view what) {
        return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
    };
    text += shownOnOneLine(shownText(configPath)) + ": " +
            (findings.empty() ? "no problems found"
                              : count(errors, "error") + ", " + count(warnings, "warning")) +
            "\n";
    return text;
}

}  // namespace nodalyx
