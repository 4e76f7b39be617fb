/*
 * Writes the status as JSON by joining text, with one object for each node from 1 to NUMNODES.
 * Each node passes through its NodeView, whose empty optionals and monostate become null. Strings,
 * fixed keys aside, go through jsonString, which adds the quotes and escapes. Board text has to be
 * UTF-8 before it gets there.
 */
#include "web/web_status.h"

#include "base/cp437.h"
#include "config/column_mode.h"
#include "display/display_layout.h"
#include "web/node_view.h"

namespace nodalyx {

namespace {

// A text that is set but empty gives "" and not null.
std::string jsonStringOrNull(const std::optional<std::string>& text) {
    return text ? jsonString(*text) : "null";
}

std::string jsonValue(const std::variant<std::monostate, long, bool>& value) {
    if (const long* number = std::get_if<long>(&value)) return std::to_string(*number);
    if (const bool* yes = std::get_if<bool>(&value)) return *yes ? "true" : "false";
    return "null";
}

std::string nodeJson(const NodeView& v) {
    // The view holds the display's text even for a node without a caller. Null keeps a program
    // from taking that text for somebody's name or location.
    auto callerText = [&](const std::string& text) {
        return v.hasCaller ? jsonString(text) : std::string("null");
    };
    return "{\"node\": " + std::to_string(v.node) +
           ", \"hasCaller\": " + (v.hasCaller ? "true" : "false") +
           ", \"name\": " + callerText(v.name) + ", \"location\": " + callerText(v.location) +
           ", \"message\": " + jsonStringOrNull(v.message) +
           ", \"activity\": " + jsonString(v.activity) +
           ", \"activityCode\": " + jsonStringOrNull(v.activityCode) +
           ", \"calls\": " + (v.calls ? std::to_string(*v.calls) : "null") +
           ", \"callsText\": " + jsonString(v.callsText) +
           ", \"lastColumn\": " + jsonString(v.lastColumn) +
           ", \"lastColumnValue\": " + jsonValue(v.lastColumnValue) + "}";
}

}  // namespace

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // As a signed char, a UTF-8 byte of 0x80 or more would be negative and pass for a control
        // code below 0x20; unsigned, it is copied unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            constexpr std::string_view hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string whosOnlineJson(const RunState& state, std::string_view generatedAt) {
    const Settings& s = state.settings;
    std::string json =
        "{\n  \"version\": 1,\n  \"board\": " + jsonString(cp437ToUtf8(boardTitle(s))) +
        ",\n  \"lastColumnKind\": " + jsonString(columnModeNames(columnModeOf(s)).name) +
        ",\n  \"generated\": " + jsonString(generatedAt) + ",\n  \"nodes\": [";
    for (int n = 1; n <= s.NUMNODES; ++n) {
        // The comma goes before each node but the first, so none trails the last one.
        json += std::string(n > 1 ? "," : "") + "\n    " + nodeJson(nodeViewOf(state, n));
    }
    // Without nodes the bracket closes on the same line, as "[]".
    return json + (s.NUMNODES >= 1 ? "\n  ]\n}\n" : "]\n}\n");
}

}  // namespace nodalyx
