/*
 * Matches a run-time error code to one of three fixed message screens and draws that screen on the
 * console model. Drawing starts by clearing the console, so whatever stood there before is lost.
 */
#include "console/error_trap.h"

#include "base/run_error.h"

namespace nodalyx {

const MessageBoxScreen& runErrorScreen(int errorCode) {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The title column counts from the left mark: 31 characters of title and two marks of
    // three take columns 19 to 55.
    static const MessageBoxScreen unableToFindOrCreateFile{
        " Unable To Find Or Create File ",
        19,
        {{15, 24, color::lightCyan, "Check to make sure that you"},
         {16, 24, color::lightCyan, "have the DISPLAY directory."},
         {17, 24, color::lightCyan, "the WORK directory, and the"},
         {18, 24, color::lightCyan, "Spitfire HOME directories"},
         {19, 24, color::lightCyan, "properly defined in the"},
         {20, 24, color::lightCyan, "configuration file."}}};

    static const MessageBoxScreen fileAccessDenied{
        " File Access Denied ",
        24,
        {{15, 24, color::lightCyan, "One of the data files is in"},
         {16, 24, color::lightCyan, "use. This problem should be"},
         {17, 24, color::lightCyan, "gone the next time the"},
         {18, 24, color::lightCyan, "program runs."}}};

    static const MessageBoxScreen undefinedError{
        " Undefined Error ",
        26,
        {{15, 24, color::lightCyan, "The program has encountered"},
         {16, 24, color::lightCyan, "an undefined error. Check"},
         {17, 24, color::lightCyan, "your configuration file and"},
         {18, 24, color::lightCyan, "the command line."}}};

    // A code that matches neither test, such as 62 or 9, falls through to the undefined error
    // screen.
    if (errorCode == errc::fileNotFound) return unableToFindOrCreateFile;
    if (errorCode == errc::permissionDenied) return fileAccessDenied;
    return undefinedError;
}

std::string_view handleRunError(Console& console, int errorCode) {
    const MessageBoxScreen& screen = runErrorScreen(errorCode);
    showMessageBox(console, screen);
    return screen.title;
}

}  // namespace nodalyx
