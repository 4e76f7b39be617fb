/*
 * Builds the HTML page from the colour display file and, for narrow screens, from the node views.
 * The colour file is read byte by byte: escape sequences change a running set of attributes, and
 * each drawn character goes into a span whose class names the current colours. The style sheet
 * defines those classes from the palette, so the class names made in both places must match. Both
 * forms of the table are in the page, and a media query picks the one to show. Texts are converted
 * to UTF-8 first and escaped after that.
 */
#include "web/web_status.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/cp437.h"
#include "config/column_mode.h"
#include "display/display_files.h"
#include "display/display_layout.h"
#include "web/node_view.h"

namespace nodalyx {

namespace {

/// The 16 colours of the PC palette in the order of the ANSI colour numbers.
constexpr std::array<std::string_view, 16> palette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

/// What an ANSI terminal's select graphic rendition leaves set.
struct Attributes {
    // These defaults are also the state that code 0 returns to: light grey on black, not bold.
    int foreground = 7;
    int background = 0;
    bool bold = false;

    /// Applies the parameters between ESC "[" and "m"; an empty one counts as 0, and one that
    /// is no number is passed over.
    void apply(std::string_view parameters) {
        // The test is <= so that an empty parameter list still runs once and counts as 0, a reset.
        // "0;1;33" resets, sets bold and then foreground 3, which gives the class "f11 b0".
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
        // The bright codes land in the upper half of the palette: 93 gives 93 - 90 + 8 = 11.
        if (v >= 90 && v <= 97) foreground = v - 90 + 8;
        if (v >= 100 && v <= 107) background = v - 100 + 8;
    }
    std::string cssClass() const {
        // Bold is kept apart from the colour so that code 22 can take the brightness away again. A
        // foreground that is already 8 or more is not raised, which keeps the index below 16.
        int fg = bold && foreground < 8 ? foreground + 8 : foreground;
        return "f" + std::to_string(fg) + " b" + std::to_string(background);
    }
};

/// The page's style: the colour display where it fits, between 12 and 16 pixels a character
/// row, and on narrower screens (a phone) the nodes as a list instead, in 16-pixel text that
/// wraps.
std::string pageStyle() {
    // The font size follows the window between its two limits: with a body font of 16 pixels, a
    // window 800 pixels wide gives (800 - 32) / 49, about 15.7 pixels. At 640 pixels or less the
    // pre is hidden and the list takes its place.
    std::string css =
        "body{background:#000000;color:#aaaaaa;margin:1em}"
        "pre{font-family:monospace;font-size:clamp(12px,calc((100vw - 2em) / 49),16px);"
        "line-height:1.15;margin:0}"
        ".nodes{display:none;font:16px/1.4 sans-serif;overflow-wrap:anywhere}"
        ".nodes h1{font-size:20px;color:#ffffff}"
        ".nodes ol{list-style:none;padding:0;margin:0}"
        ".nodes li{margin:0 0 .8em}"
        ".nodes .caller{color:#ffffff}"
        ".generated{font:12px sans-serif}"
        "@media (max-width:640px){pre{display:none}.nodes{display:block}}";
    for (std::size_t i = 0; i < palette.size(); ++i) {
        css += ".f" + std::to_string(i) + "{color:" + std::string(palette[i]) + "}";
        css += ".b" + std::to_string(i) + "{background:" + std::string(palette[i]) + "}";
    }
    return css;
}

/// The nodes one to a list item, with the display's texts, for screens too narrow for the
/// 80 columns of the display.
std::string narrowList(const RunState& state, const std::string& title) {
    // The title must come in already escaped, since it is put into the heading as it is; the node
    // texts are escaped here.
    std::string heading(columnModeNames(columnModeOf(state.settings)).name);
    // The shift from small to capital letter needs a name that begins with an ASCII letter from a
    // to z.
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
    std::string html = "<div class=\"nodes\">\n<h1>Who's Logged On To " + title + "</h1>\n<ol>\n";
    for (int n = 1; n <= state.settings.NUMNODES; ++n) {
        NodeView v = nodeViewOf(state, n);
        html += "<li><span class=\"caller\">Node " + std::to_string(n) + ": " + htmlEscape(v.name) +
                "</span><br>" + htmlEscape(v.location) + "<br>" + htmlEscape(v.activity) +
                " &middot; Calls " + htmlEscape(v.callsText) + " &middot; " + heading + " " +
                htmlEscape(v.lastColumn) + "</li>\n";
    }
    return html + "</ol>\n</div>\n";
}

}  // namespace

// One pass over the input, so the "&" of an entity just added is not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass through. Quotes are replaced too because the
// result is also used inside an attribute value.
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

std::string colourFileAsHtml(std::string_view colourFile) {
    std::string html;
    Attributes attributes;
    // The class of the span now open, empty when there is none; cssClass() never returns an empty
    // text, so the two cannot be confused.
    std::string open;
    auto closeSpan = [&] {
        if (!open.empty()) html += "</span>";
        open.clear();
    };
    for (std::size_t i = 0; i < colourFile.size(); ++i) {
        auto c = static_cast<unsigned char>(colourFile[i]);
        if (c == 0x1B && i + 1 < colourFile.size() && colourFile[i + 1] == '[') {
            std::size_t end = colourFile.find('m', i + 2);
            // A sequence without its closing "m" ends the conversion, and what follows it is left
            // out.
            if (end == std::string_view::npos) break;
            attributes.apply(colourFile.substr(i + 2, end - i - 2));
            i = end;
            continue;
        }
        if (c == '\n') {
            // No span crosses a line end. The attributes stay as they are, so the next character
            // opens a new span in the same colours.
            closeSpan();
            html += '\n';
            continue;
        }
        // An ESC that is not followed by "[" is dropped here as well, while a NUL goes on and is
        // drawn as a glyph.
        if (c != 0 && c < 0x20) continue;  // the BBS's control codes, and CR
        std::string cls = attributes.cssClass();
        // Spans are opened by a drawn character and not by a sequence, so several sequences in a
        // row leave no empty spans behind.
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

std::string whosOnlineHtml(const RunState& state, int refreshSeconds,
                           std::string_view generatedAt) {
    DisplayFiles files = buildDisplayFiles(state);
    std::string title = htmlEscape(cp437ToUtf8(boardTitle(state.settings)));
    std::string time = std::string(generatedAt);
    // The reader sees a space in place of the "T"; the datetime attribute keeps the time as it was
    // given.
    std::replace(time.begin(), time.end(), 'T', ' ');
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta http-equiv=\"refresh\" content=\"" +
           std::to_string(refreshSeconds) + "\">\n<title>Who's Logged On To " + title +
           "</title>\n<style>" + pageStyle() + "</style>\n</head>\n<body>\n<pre>" +
           colourFileAsHtml(files.colour) + "</pre>\n" + narrowList(state, title) +
           "<p class=\"generated\">Status of <time datetime=\"" + htmlEscape(generatedAt) + "\">" +
           htmlEscape(time) + "</time></p>\n</body>\n</html>\n";
}

}  // namespace nodalyx
