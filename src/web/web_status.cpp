#include "web/web_status.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/cp437.h"
#include "display/display_files.h"
#include "display/display_layout.h"
#include "nodes/node_case.h"

namespace nodalyx {

namespace {

std::string_view trimTrailingBlanks(std::string_view text) {
    std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string displayText(std::string_view field) {
    return cp437ToUtf8(trimTrailingBlanks(field));
}

std::string_view lastColumnKind(const Settings& settings) {
    return columnModeNames(columnModeOf(settings)).name;
}

/// The 16 colours of the PC palette in the order of the ANSI colour numbers.
constexpr std::array<std::string_view, 16> palette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

/// What an ANSI terminal's select graphic rendition leaves set.
struct Attributes {
    int foreground = 7;
    int background = 0;
    bool bold = false;

    /// Applies the parameters between ESC "[" and "m"; an empty one counts as 0, and one that
    /// is no number is passed over.
    void apply(std::string_view parameters) {
        for (std::size_t at = 0; at <= parameters.size();) {
            std::size_t end = std::min(parameters.find(';', at), parameters.size());
            std::string_view p = parameters.substr(at, end - at);
            int value = 0;
            auto [rest, error] = std::from_chars(p.data(), p.data() + p.size(), value);
            if (p.empty() || (error == std::errc() && rest == p.data() + p.size())) {
                applyOne(value);
            }
            at = end + 1;
        }
    }
    void applyOne(int v) {
        if (v == 0) *this = Attributes{};
        if (v == 1) bold = true;
        if (v == 22) bold = false;
        if (v >= 30 && v <= 37) foreground = v - 30;
        if (v == 39) foreground = 7;
        if (v >= 40 && v <= 47) background = v - 40;
        if (v == 49) background = 0;
        if (v >= 90 && v <= 97) foreground = v - 90 + 8;
        if (v >= 100 && v <= 107) background = v - 100 + 8;
    }
    std::string cssClass() const {
        int fg = bold && foreground < 8 ? foreground + 8 : foreground;
        return "f" + std::to_string(fg) + " b" + std::to_string(background);
    }
};

}  // namespace

std::string htmlEscape(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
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
    const double hidden = hiddenIndexOf(s);
    std::string json = "{\n  \"board\": " + jsonString(cp437ToUtf8(boardTitle(s))) +
                       ",\n  \"lastColumnKind\": " + jsonString(lastColumnKind(s)) +
                       ",\n  \"generated\": " + jsonString(generatedAt) + ",\n  \"nodes\": [";
    for (int n = 1; n <= s.NUMNODES; ++n) {
        const NodeRow& row = state.nodes.row(n);
        bool caller = !showsNoCaller(nodeCaseOf(row.userIndex, n, state.commandNode, hidden));
        json += std::string(n > 1 ? "," : "") + "\n    {\"node\": " + std::to_string(n) +
                ", \"hasCaller\": " + (caller ? "true" : "false") +
                ", \"name\": " + jsonString(displayText(row.callerName.view())) +
                ", \"location\": " + jsonString(displayText(row.callerLocation.view())) +
                ", \"activity\": " + jsonString(displayText(row.activityText.view())) +
                ", \"calls\": " + jsonString(displayText(row.callsText.view())) +
                ", \"lastColumn\": " + jsonString(displayText(row.modeText.view())) + "}";
    }
    return json + (s.NUMNODES >= 1 ? "\n  ]\n}\n" : "]\n}\n");
}

std::string colourFileAsHtml(std::string_view colourFile) {
    std::string html;
    Attributes attributes;
    std::string open;
    auto closeSpan = [&] {
        if (!open.empty()) html += "</span>";
        open.clear();
    };
    for (std::size_t i = 0; i < colourFile.size(); ++i) {
        auto c = static_cast<unsigned char>(colourFile[i]);
        if (c == 0x1B && i + 1 < colourFile.size() && colourFile[i + 1] == '[') {
            std::size_t end = colourFile.find('m', i + 2);
            if (end == std::string_view::npos) break;
            attributes.apply(colourFile.substr(i + 2, end - i - 2));
            i = end;
            continue;
        }
        if (c == '\n') {
            closeSpan();
            html += '\n';
            continue;
        }
        if (c != 0 && c < 0x20) continue;  // the BBS's control codes, and CR
        std::string cls = attributes.cssClass();
        if (cls != open) {
            closeSpan();
            html += "<span class=\"" + cls + "\">";
            open = cls;
        }
        html += htmlEscape(cp437Glyph(c));
    }
    closeSpan();
    return html;
}

std::string whosOnlineHtml(const RunState& state, int refreshSeconds) {
    DisplayFiles files = buildDisplayFiles(state);
    std::string css =
        "body{background:#000000;margin:1em}pre{font-family:monospace;"
        "font-size:16px;line-height:1.15;margin:0}";
    for (std::size_t i = 0; i < palette.size(); ++i) {
        css += ".f" + std::to_string(i) + "{color:" + std::string(palette[i]) + "}";
        css += ".b" + std::to_string(i) + "{background:" + std::string(palette[i]) + "}";
    }
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"refresh\" content=\"" +
           std::to_string(refreshSeconds) + "\">\n<title>Who's Logged On To " +
           htmlEscape(cp437ToUtf8(boardTitle(state.settings))) + "</title>\n<style>" + css +
           "</style>\n</head>\n<body>\n<pre>" + colourFileAsHtml(files.colour) +
           "</pre>\n</body>\n</html>\n";
}

}  // namespace nodalyx
