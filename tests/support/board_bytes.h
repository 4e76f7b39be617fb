// Test helpers that build the bytes of a board's files: records, configuration lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nodalyx::testing {

/// A who's-online record from its fields: user index, status code, three unread bytes.
inline std::string whosOnlineRecord(std::int16_t userIndex, char status = '\0',
                                    std::string_view rest = std::string_view("\0\0\0", 3)) {
    auto u = static_cast<std::uint16_t>(userIndex);
    std::string record{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8), status};
    return record + std::string(rest.substr(0, 3));
}

/// A user record from its fields. The length bytes are the texts' lengths unless given; the
/// unused room of each text is filled with `filler` to show it is not read.
inline std::string userRecord(std::string_view name, std::string_view location, std::int16_t level,
                              std::int16_t calls, int nameLength = -1, int locationLength = -1,
                              char filler = 'x') {
    std::string record(315, '\0');
    auto putText = [&](std::size_t offset, std::string_view text, int length) {
        record[offset] = static_cast<char>(length < 0 ? static_cast<int>(text.size()) : length);
        std::string room(30, filler);
        room.replace(0, text.size(), text);
        record.replace(offset + 1, 30, room);
    };
    auto put16 = [&](std::size_t offset, std::int16_t value) {
        auto u = static_cast<std::uint16_t>(value);
        record[offset] = static_cast<char>(u & 0xFF);
        record[offset + 1] = static_cast<char>(u >> 8);
    };
    putText(0, name, nameLength);
    putText(31, location, locationLength);
    put16(114, level);
    put16(132, calls);
    return record;
}

/// A text file of the given lines, each ending with CR LF.
inline std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

/// A DOOR.SYS of 16 lines with the rate, name, location, level and calls in their places.
inline std::string doorSys(std::string_view rate, std::string_view name, std::string_view location,
                           std::string_view level, std::string_view calls) {
    return crlfLines({"COM1:", rate, "8", "1", "19200", "Y", "Y", "Y", "Y", name, location,
                      "555-0100", "555-0101", "secret", level, calls});
}

}  // namespace nodalyx::testing
