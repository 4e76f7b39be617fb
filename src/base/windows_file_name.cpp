/*
 * Checks a name against the Windows naming rules one after another and returns the reason for the
 * first one broken, worded to follow a mention of the name. The cheap checks on length and
 * characters come first; the device check looks only at the part before the first dot.
 */
#include "base/windows_file_name.h"

#include "base/ascii.h"

namespace nodalyx {

namespace {

constexpr std::string_view forbiddenCharacters = "<>:\"/\\|?*";

/// Whether `stem`, the part of a name before its first dot, names a device: Windows opens
/// the device for such a name in every folder, whatever the extension.
bool isDeviceName(std::string_view stem) {
    std::size_t end = stem.find_last_not_of(' ');
    // Spaces at the end of the stem are ignored, so "con .txt" is compared as "CON"; a stem of
    // nothing but spaces becomes empty and matches no device.
    std::string upper = asciiUpperCase(stem.substr(0, end == std::string_view::npos ? 0 : end + 1));
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // The length is tested first so that upper[3] exists; "COM0" and "COM10" are not devices here.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

std::string hexByte(unsigned char byte) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

}  // namespace

std::string whyNoWindowsFileName(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.size() > longestWindowsFileName) {
        return "it is longer than the " + std::to_string(longestWindowsFileName) +
               " characters a file name may have";
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return "it holds the control character " + hexByte(byte);
        if (forbiddenCharacters.find(c) != std::string_view::npos) {
            return std::string("it holds the character ") + c +
                   ", which Windows does not allow in a file name";
        }
    }
    // back() needs a name that is not empty, which the first check has made certain.
    if (name.back() == ' ') return "it ends with a space, which Windows drops from a file name";
    if (name.back() == '.') return "it ends with a dot, which Windows drops from a file name";
    std::string_view stem = name.substr(0, name.find('.'));
    if (isDeviceName(stem)) {
        return asciiUpperCase(stem.substr(0, stem.find(' '))) +
               " is the name of a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), with "
               "or without an extension";
    }
    return "";
}

}  // namespace nodalyx
