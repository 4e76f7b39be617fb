/*
 * Reads the caller's details out of a node's DOOR.SYS, where a value is known only by its line
 * number. Lines are read in order through a LineReader, each with a limit on how much is kept, and
 * texts pass through callerText before they are handed out. Each read opens the file anew, and a
 * file that ends too early makes nextLine throw RunError 62.
 */
#include "boardfiles/door_sys.h"

#include "base/line_reader.h"
#include "base/numeric_value.h"
#include "base/whole_number.h"
#include "boardfiles/caller_text.h"

namespace nodalyx {

namespace {

constexpr int rateLineNumber = 2;
constexpr int callerNameLineNumber = 10;
constexpr int callerLocationLineNumber = 11;
constexpr int securityLevelLineNumber = 15;
constexpr int callCountLineNumber = 16;

// How much of each line is kept: a rate longer than five characters shows as "Local" whatever
// its length; names and places are cut to 30; a number's value comes from its beginning.
constexpr LineKeep nothingKept{0};
// One more than the five that can show, so that a longer rate can still be told from one of
// exactly five.
constexpr LineKeep rateKept{6};
constexpr LineKeep textKept{30};
constexpr LineKeep numberKept{4096};

LineKeep keptOfLine(int number) {
    switch (number) {
        case rateLineNumber:
            return rateKept;
        case callerNameLineNumber:
        case callerLocationLineNumber:
            return textKept;
        case securityLevelLineNumber:
        case callCountLineNumber:
            return numberKept;
        default:
            return nothingKept;
    }
}

constexpr std::string_view doorSysName = "\\DOOR.SYS";

LineReader openDoorSys(FileSystem& fs, std::string_view nodePath) {
    return LineReader(fs.openTextFile(doorSysPath(nodePath)));
}

}  // namespace

std::string doorSysPath(std::string_view nodePath) {
    std::string path;
    path.reserve(nodePath.size() + doorSysName.size());
    path += nodePath;
    path += doorSysName;
    return path;
}

std::string readDoorRate(FileSystem& fs, std::string_view nodePath) {
    LineReader reader = openDoorSys(fs, nodePath);
    reader.nextLine(nothingKept);
    return callerText(reader.nextLine(rateKept));
}

DoorSysCaller readDoorCaller(FileSystem& fs, std::string_view nodePath) {
    LineReader reader = openDoorSys(fs, nodePath);
    DoorSysCaller caller;
    for (int number = 1; number <= callCountLineNumber; ++number) {
        // The view is valid only until the next nextLine, so each case has to copy or convert it
        // within this pass.
        std::string_view line = reader.nextLine(keptOfLine(number));
        switch (number) {
            case rateLineNumber:
                caller.rateLine = callerText(line);
                break;
            case callerNameLineNumber:
                caller.callerName.store(callerText(line));
                break;
            case callerLocationLineNumber:
                caller.callerLocation.store(callerText(line));
                break;
            case securityLevelLineNumber:
                // Text that is no number gives 0, and a value out of range is held to the 16-bit
                // limits: "40000" becomes 32767.
                caller.securityLevel = toInt16Clamped(numericValue(line));
                break;
            case callCountLineNumber:
                caller.callCount = toInt16Clamped(numericValue(line));
                break;
            default:
                break;
        }
    }
    return caller;
}

}  // namespace nodalyx
