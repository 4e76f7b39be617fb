// The settings of a board, one field per configuration key, and the per-node settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/fixed_text.h"

namespace nodalyx {

/// The number of rows of the node table, and so the largest node number a board can have.
inline constexpr int maxNodes = 99;

/// Characters kept of a setting's value other than a colour.
inline constexpr std::size_t keptValueLength = 32768;

/// The operator's settings, one field per configuration key. Texts have their trailing spaces
/// removed and are empty when the file has no line for them. A colour is kept whole (the
/// display repeats it); any other text only up to keptValueLength characters, which no path
/// or title that works comes near.
struct Settings {
    std::string BOARDNAM;
    std::string WORKPATH;
    float NUMNODES = 0;
    std::string DISPPATH;
    std::string TITCLR01;
    std::string TITCLR02;
    std::string TXTCLR01;
    std::string BORDRCLR;
    std::string ALTDISPL;
    std::string OPERMODE;
    std::string HIDENUMB;
    std::string MEMBLEVL;
    /// The length of BOARDNAM and of ALTDISPL as written when the value is too long to be
    /// kept whole (only its beginning is kept above); 0 when it is kept whole.
    std::uint64_t BOARDNAMLength = 0;
    std::uint64_t ALTDISPLLength = 0;
};

/// The settings of one node, from its MESSAGnn and NODPATnn lines.
struct NodeSettings {
    FixedText<29> nodeMessage;  ///< NUL-filled while no MESSAGnn line names the node
    std::string nodePath;       ///< the directory of the node's DOOR.SYS
};

/// Everything the configuration file says.
struct Configuration {
    Settings settings;
    std::array<NodeSettings, maxNodes> nodes;  ///< nodes[n - 1] for node n
    /// The file holds an LF and no CR: saved with LF line ends, all of it is one line, whose
    /// first setting takes every line after it as part of its value.
    bool lineFeedsAlone = false;

    NodeSettings& node(int n) { return nodes[static_cast<std::size_t>(n - 1)]; }
    const NodeSettings& node(int n) const { return nodes[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace nodalyx
