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

LineReader openDoorSys(FileSystem& fs, std::string_view nodePath) {
    std::string path = doorSysPath(nodePath);
    return LineReader(fs.openTextFile(path), path);
}

}  // namespace

std::string doorSysPath(std::string_view nodePath) {
    return std::string(nodePath) + "\\DOOR.SYS";
}

std::string readDoorRate(FileSystem& fs, std::string_view nodePath) {
    LineReader reader = openDoorSys(fs, nodePath);
    reader.readLine();
    return callerText(reader.readLine());
}

DoorSysCaller readDoorCaller(FileSystem& fs, std::string_view nodePath) {
    LineReader reader = openDoorSys(fs, nodePath);
    DoorSysCaller caller;
    for (int number = 1; number <= callCountLineNumber; ++number) {
        std::string line = reader.readLine();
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
