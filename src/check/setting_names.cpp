/*
 * Recognises exact setting names and suggests one for a near miss. Fixed names are compared whole,
 * while per-node names are a prefix plus two digits, so the digits are handled apart from the
 * spelling.
 */
#include "check/setting_names.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nodalyx {

namespace {

constexpr std::size_t prefixLength = 6;  // "MESSAG", "NODPAT"
constexpr std::size_t nearMiss = 2;      // the largest edit distance of a misspelt name

constexpr std::array<std::string_view, 12> settingNames = {
    "BOARDNAM", "WORKPATH", "NUMNODES", "DISPPATH", "TITCLR01", "TITCLR02",
    "TXTCLR01", "BORDRCLR", "ALTDISPL", "OPERMODE", "HIDENUMB", "MEMBLEVL"};
constexpr std::array<std::string_view, 2> nodePrefixes = {"MESSAG", "NODPAT"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
    // Two rows are enough, as each cell needs only its left, upper and upper-left neighbours. The
    // first row is the cost of building each prefix of b from nothing.
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // After the swap the finished row is in previous, which is why the result is read there;
        // with an empty a it is still the first row, giving b's length.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string knownSettingName(const std::string& key) {
    for (std::string_view name : settingNames) {
        if (key == name) return key;
    }
    // The size test comes first, so key[6] and key[7] exist when they are read.
    bool perNode = key.size() == prefixLength + 2 && isDigit(key[6]) && isDigit(key[7]);
    for (std::string_view prefix : nodePrefixes) {
        if (perNode && key.starts_with(prefix)) return key;
    }
    return {};
}

std::string nearestSettingName(const std::string& key) {
    std::string best;
    std::size_t bestDistance = nearMiss + 1;
    auto consider = [&](std::string candidate, std::size_t distance) {
        // Starting from 3, only distances up to 2 are accepted. A tie keeps the earlier candidate:
        // "TITCLR03" is 1 away from both title colours and yields "TITCLR01".
        if (distance < bestDistance) {
            best = std::move(candidate);
            bestDistance = distance;
        }
    };
    for (std::string_view name : settingNames)
        consider(std::string(name), editDistance(key, name));
    // The digits are set aside and put back unchanged, so only the prefix is measured: "MESAG07"
    // compares "MESAG" with "MESSAG", distance 1, and gives "MESSAG07".
    if (key.size() > 2 && isDigit(key[key.size() - 1]) && isDigit(key[key.size() - 2])) {
        std::string digits = key.substr(key.size() - 2);
        for (std::string_view prefix : nodePrefixes) {
            consider(std::string(prefix) + digits,
                     editDistance(key.substr(0, key.size() - 2), prefix));
        }
    }
    return best;
}

}  // namespace nodalyx
