#include "config/configuration_file.h"

#include "base/ascii.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include "base/line_reader.h"
#include "base/number_text.h"
#include "base/numeric_value.h"
#include "base/run_error.h"
#include "base/whole_number.h"

namespace nodalyx {

namespace {

constexpr std::size_t nameLength = 9;    // "BOARDNAM=", "MESSAG07=": the name with its "="
constexpr std::size_t prefixLength = 6;  // "MESSAG", "NODPAT"

/// The first nine characters of a line (fewer when it is shorter) with its ASCII letters in
/// capitals: a setting's name with its "=", as the BBS compares it.
class LineName {
public:
    explicit LineName(std::string_view line) : size_(std::min(line.size(), nameLength)) {
        for (std::size_t i = 0; i < size_; ++i)
            chars_[i] = asciiUpper(line[i]);
    }
    std::string_view text() const { return {chars_.data(), size_}; }
    std::string_view prefix() const { return text().substr(0, prefixLength); }
    bool isNodeSetting() const { return prefix() == "MESSAG" || prefix() == "NODPAT"; }

private:
    std::array<char, nameLength> chars_;
    std::size_t size_;
};

bool isComment(std::string_view line) {
    return line.empty() || line[0] == ';' || line[0] == ' ';
}

/// The value after the name, trailing spaces (only spaces) removed.
std::string_view valueAfterName(std::string_view line) {
    std::string_view value = line.substr(nameLength);
    std::size_t end = value.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
}

/// NUMNODES is kept as a 32-bit real; a value beyond its range is kept as infinite, which
/// checkNodeCount refuses.
float toSingle(double value) {
    if (std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

std::string* textSetting(Settings& s, std::string_view name) {
    struct Entry {
        std::string_view name;
        std::string Settings::*field;
    };
    static constexpr Entry entries[] = {
        {"BOARDNAM=", &Settings::BOARDNAM}, {"WORKPATH=", &Settings::WORKPATH},
        {"DISPPATH=", &Settings::DISPPATH}, {"TITCLR01=", &Settings::TITCLR01},
        {"TITCLR02=", &Settings::TITCLR02}, {"TXTCLR01=", &Settings::TXTCLR01},
        {"BORDRCLR=", &Settings::BORDRCLR}, {"ALTDISPL=", &Settings::ALTDISPL},
        {"OPERMODE=", &Settings::OPERMODE}, {"HIDENUMB=", &Settings::HIDENUMB},
        {"MEMBLEVL=", &Settings::MEMBLEVL},
    };
    for (const Entry& entry : entries) {
        if (entry.name == name) return &(s.*entry.field);
    }
    return nullptr;
}

/// A MESSAGnn or NODPATnn line. `where()` names the line, for the message of a line too short.
template <typename Where>
void applyNodeSetting(std::string_view line, const LineName& name, Configuration& c,
                      const Where& where) {
    if (line.size() < nameLength) {
        throw RunError(errc::illegalFunctionCall, where() + ": '" + shownText(line) +
                                                      "' is too short for a per-node setting (" +
                                                      std::string(name.prefix()) + "nn=value)");
    }
    // The ninth character is passed over unread; it is normally "=".
    double node = roundHalfEven(numericValue(line.substr(prefixLength, 2)));
    if (node < 1 || node > maxNodes) return;
    NodeSettings& settings = c.node(static_cast<int>(node));
    if (name.prefix() == "MESSAG") {
        settings.nodeMessage.store(valueAfterName(line));
    } else {
        settings.nodePath = valueAfterName(line);
    }
}

/// Applies one line of the configuration file, its name already taken in capitals.
template <typename Where>
void applyLine(std::string_view line, const LineName& name, Configuration& c, const Where& where) {
    if (isComment(line)) return;
    if (name.isNodeSetting()) {
        applyNodeSetting(line, name, c, where);
    } else if (name.text() == "NUMNODES=") {
        c.settings.NUMNODES = toSingle(numericValue(valueAfterName(line)));
    } else if (std::string* field = textSetting(c.settings, name.text())) {
        *field = valueAfterName(line);
    }
}

/// A title line cut short keeps its length as written, for the title check.
void noteTitleLength(std::string_view line, const LineName& name, std::uint64_t lengthAsWritten,
                     Settings& s) {
    if (isComment(line)) return;
    std::uint64_t* length = name.text() == "BOARDNAM="   ? &s.BOARDNAMLength
                            : name.text() == "ALTDISPL=" ? &s.ALTDISPLLength
                                                         : nullptr;
    if (length == nullptr) return;
    std::uint64_t kept = nameLength + valueAfterName(line).size();
    *length = lengthAsWritten > kept ? lengthAsWritten - nameLength : 0;
}

/// How much of a line to keep, once its name is known: a colour whole, anything else up to
/// keptValueLength characters of its value.
std::size_t keptOfLine(std::string_view head) {
    static constexpr std::string_view colours[] = {
        "TITCLR01=", "TITCLR02=", "TXTCLR01=", "BORDRCLR="};
    const LineName name(head);
    for (std::string_view colour : colours) {
        if (name.text() == colour) return std::string::npos;
    }
    return nameLength + keptValueLength;
}

}  // namespace

void applyConfigurationLine(std::string_view line, Configuration& c, std::string_view where) {
    applyLine(line, LineName(line), c, [where] { return std::string(where); });
}

Configuration readConfiguration(FileSystem& fs, std::string_view configPath) {
    Configuration configuration;
    LineReader reader(fs.openTextFile(configPath));
    int lineNumber = 0;
    auto where = [&] {
        return "reading " + std::string(configPath) + " line " + std::to_string(lineNumber);
    };
    do {
        std::string_view line = reader.nextLine({nameLength, keptOfLine});
        ++lineNumber;
        const LineName name(line);
        applyLine(line, name, configuration, where);
        noteTitleLength(line, name, reader.lineLengthWithoutTrailingSpaces(),
                        configuration.settings);
    } while (!reader.atEnd());
    configuration.lineFeedsAlone = reader.sawLineFeed() && !reader.sawCarriageReturn();
    return configuration;
}

void checkNodeCount(const Settings& settings) {
    float n = settings.NUMNODES;
    if (std::isinf(n) || n >= maxNodes + 1) {
        std::string value = std::isinf(n) ? " beyond the range of a number" : numberText(n);
        throw RunError(errc::subscriptOutOfRange, "the configuration's NUMNODES is" + value +
                                                      ": at most 99 nodes are supported");
    }
}

}  // namespace nodalyx
