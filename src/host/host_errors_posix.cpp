/*
 * Builds the RunErrors of failed system calls and of refusals. fail derives the code and the
 * reason from the errno value, while refuse is given both; the two share operationText, so either
 * message shows the written path and the host path.
 */
#include "host/host_errors_posix.h"

#include <cerrno>
#include <system_error>

#include "base/run_error.h"

namespace nodalyx {

std::string reasonOf(int error) {
    return std::generic_category().message(error);
}

std::string operationText(std::string_view what, std::string_view written,
                          const std::string& host) {
    return std::string(what) + " " + shownText(written) + " (host path " + shownText(host) + ")";
}

int codeForError(int error, bool folderExists) {
    switch (error) {
        case ENOENT:
            return folderExists ? errc::fileNotFound : errc::pathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return errc::pathNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return errc::diskFull;
        case EMFILE:
        case ENFILE:
            return errc::tooManyFiles;
        case EAGAIN:
            return errc::permissionDenied;
        case EIO:
            return errc::deviceIoError;
        // EACCES and EPERM have no case of their own and end here, so a file barred by its mode
        // gives pathFileAccessError, not permissionDenied.
        default:
            return errc::pathFileAccessError;
    }
}

// The error comes in as a value, so nothing called while the message is built can change it.
// `folderExists` matters for ENOENT alone.
void fail(int error, std::string_view what, std::string_view written, const std::string& host,
          bool folderExists) {
    throw RunError(codeForError(error, folderExists),
                   operationText(what, written, host) + ": " + reasonOf(error));
}

void refuse(int code, std::string_view what, std::string_view written, const std::string& host,
            std::string_view reason) {
    throw RunError(code, operationText(what, written, host) + ": " + std::string(reason));
}

}  // namespace nodalyx
