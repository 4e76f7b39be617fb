#include "base/run_error.h"

namespace nodalyx {

std::string errorCodeName(int code) {
    switch (code) {
        case errc::illegalFunctionCall:
            return "illegal function call";
        case errc::outOfMemory:
            return "out of memory";
        case errc::subscriptOutOfRange:
            return "subscript out of range";
        case errc::fileNotFound:
            return "file not found";
        case errc::deviceIoError:
            return "device I/O error";
        case errc::diskFull:
            return "disk full";
        case errc::inputPastEndOfFile:
            return "input past end of file";
        case errc::badRecordNumber:
            return "bad record number";
        case errc::tooManyFiles:
            return "too many files";
        case errc::permissionDenied:
            return "permission denied";
        case errc::pathFileAccessError:
            return "path/file access error";
        case errc::pathNotFound:
            return "path not found";
        default:
            return "error " + std::to_string(code);
    }
}

std::string describe(const RunError& error) {
    return "error " + std::to_string(error.code()) + " (" + errorCodeName(error.code()) +
           "): " + std::string(error.detail());
}

}  // namespace nodalyx
