/*
 * Turns Windows error values into RunErrors: fail looks up both the code and the system's text,
 * while refuse takes a code and a reason already chosen.
 */
#include "host/host_errors_windows.h"

#include "base/run_error.h"

namespace nodalyx {

std::string reasonOf(DWORD error) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast of a pointer to a pointer. On failure `text` stays null, which LocalFree accepts.
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = n > 0 ? std::string(text, n) : "system error " + std::to_string(error);
    LocalFree(text);
    // System messages usually end in a full stop and a line break: "Access is denied.\r\n" loses
    // three characters from the back.
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

int codeForError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return errc::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return errc::pathNotFound;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return errc::permissionDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return errc::diskFull;
        case ERROR_TOO_MANY_OPEN_FILES:
            return errc::tooManyFiles;
        // ERROR_ACCESS_DENIED lands here, apart from the sharing and lock violations above;
        // findOrdinaryFile relies on permissionDenied meaning that the file is there.
        default:
            return errc::pathFileAccessError;
    }
}

void fail(DWORD error, std::string_view what, std::string_view path) {
    throw RunError(codeForError(error),
                   std::string(what) + " " + std::string(path) + ": " + reasonOf(error));
}

void refuse(int code, std::string_view what, std::string_view path, std::string_view reason) {
    throw RunError(code, std::string(what) + " " + std::string(path) + ": " + std::string(reason));
}

}  // namespace nodalyx
