// nodalyx-make-board: writes a board's host files from a readable description, so that the
// example board, the end-to-end fixtures and the benchmarks keep no hand-made binary files.
//
//   nodalyx-make-board DESCRIPTION OUTDIR
//
// The description holds blocks, each ended by a line with a single ".":
//   text PATH      the lines that follow, each ended with CR LF
//   whoson PATH    one line per node from node 1: "USERINDEX [STATUS]"; STATUS is one
//                  character, or NUL (the default)
//   users PATH     one line per record from record 1: "NAME | LOCATION | LEVEL | CALLS"
// and single lines:
//   dir PATH       an empty directory
//   file PATH BYTES  a file holding BYTES as written (no line end)
// Lines starting with "#", and the lines of the end-to-end harness ("run", "expect",
// "unchanged", "screen", "env", "mode", "diagnostic"), are passed over. PATHs are relative to
// OUTDIR, with "/", and stay inside it: an absolute PATH, or one with a ".." component, is
// refused, as is a number that is not a whole decimal number; the message names the line.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& message) {
    std::cerr << "nodalyx-make-board: " << message << "\n";
    std::exit(1);
}

/// Where the description is being read, for messages: "board.txt line 12".
std::string where;

[[noreturn]] void refuse(const std::string& message, const std::string& line) {
    die(where + ": " + message + ": " + line);
}

/// A whole decimal number, the whole text being the number.
long wholeNumber(const std::string& text, const std::string& line) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        refuse("'" + text + "' is not a whole number", line);
    }
    return value;
}

/// PATH below OUTDIR: relative, with no ".." component.
std::filesystem::path inside(const std::filesystem::path& out, const std::string& path,
                             const std::string& line) {
    std::filesystem::path relative(path);
    if (path.empty()) refuse("no path given", line);
    if (relative.has_root_path()) refuse("an absolute path leaves the output folder", line);
    for (const auto& component : relative) {
        if (component == "..") refuse("a '..' in the path leaves the output folder", line);
    }
    return out / relative;
}

std::string trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

void put16(std::string& bytes, std::size_t offset, long value) {
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    bytes[offset] = static_cast<char>(u & 0xFF);
    bytes[offset + 1] = static_cast<char>(u >> 8);
}

std::string whosOnlineRecord(const std::string& line) {
    std::istringstream in(line);
    std::string index;
    std::string status;
    if (!(in >> index)) refuse("a who's-online line needs USERINDEX [STATUS]", line);
    in >> status;
    std::string record(6, '\0');
    put16(record, 0, wholeNumber(index, line));
    if (!status.empty() && status != "NUL") record[2] = status[0];
    return record;
}

std::string userRecord(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '|');)
        fields.push_back(trim(field));
    if (fields.size() != 4) refuse("a user line needs NAME | LOCATION | LEVEL | CALLS", line);
    std::string record(315, '\0');
    auto putText = [&](std::size_t offset, const std::string& text) {
        std::string cut = text.substr(0, 30);
        record[offset] = static_cast<char>(cut.size());
        record.replace(offset + 1, cut.size(), cut);
    };
    putText(0, fields[0]);
    putText(31, fields[1]);
    put16(record, 114, wholeNumber(fields[2], line));
    put16(record, 132, wholeNumber(fields[3], line));
    return record;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) die("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) die("usage: nodalyx-make-board DESCRIPTION OUTDIR");
    std::ifstream description(argv[1]);
    if (!description) die(std::string("cannot read ") + argv[1]);
    const fs::path out = argv[2];
    std::string line;
    int lineNumber = 0;
    auto nextLine = [&] {
        if (!std::getline(description, line)) return false;
        where = std::string(argv[1]) + " line " + std::to_string(++lineNumber);
        return true;
    };
    while (nextLine()) {
        std::istringstream words(line);
        std::string kind, path;
        words >> kind >> path;
        if (kind.empty() || kind[0] == '#' || kind == "run" || kind == "expect" ||
            kind == "unchanged" || kind == "screen" || kind == "env" || kind == "mode" ||
            kind == "diagnostic") {
            continue;
        }
        if (kind != "dir" && kind != "file" && kind != "text" && kind != "whoson" &&
            kind != "users") {
            refuse("unknown block " + kind, line);
        }
        const fs::path target = inside(out, path, line);
        if (kind == "dir") {
            fs::create_directories(target);
            continue;
        }
        if (kind == "file") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            writeFile(target, rest);
            continue;
        }
        const std::string opening = where + ": " + line;
        std::string bytes;
        bool ended = false;
        while (nextLine()) {
            if (line == ".") {
                ended = true;
                break;
            }
            if (kind == "text") {
                bytes += line + "\r\n";
            } else if (kind == "whoson") {
                bytes += whosOnlineRecord(line);
            } else {
                bytes += userRecord(line);
            }
        }
        if (!ended) die("the block at " + opening + " has no closing '.'");
        writeFile(target, bytes);
    }
    return 0;
}
