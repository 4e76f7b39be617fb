// The names of the configuration's settings, and the setting a misspelt name most likely
// meant.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// The Levenshtein distance of two texts, for names that are nearly a setting's name.
std::size_t editDistance(std::string_view a, std::string_view b);

/// The name a key is when written exactly ("NUMNODES", "MESSAG07"), or empty. `key` is in
/// upper case, without its "=".
std::string knownSettingName(const std::string& key);

/// The setting a misspelt key most likely meant, within an edit distance of 2, or empty.
std::string nearestSettingName(const std::string& key);

}  // namespace nodalyx
