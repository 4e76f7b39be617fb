// The names Windows cannot give a file, which a Windows service's name must not be either.
#include "base/windows_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace nodalyx {
namespace {

// Many of these sit just outside a refusal: COM0 and COM10 miss the range 1 to 9, "my.con" has the
// device name only as its extension, and " CON" starts with a space.
TEST(WindowsFileName, UsableNamesPass) {
    for (const char* name :
         {"NODALYX", "harbour-light", "BBS 2", "who.cfg", "CONSOLE", "COM0", "COM10", "LPT", "NULL",
          "AUXILIARY", "my.con", "x.nul", " CON", "Caf\x82"}) {
        // An empty answer means the name can be used; otherwise the answer is the reason.
        EXPECT_EQ(whyNoWindowsFileName(name), "") << name;
    }
    // The longest name allowed; the 256 characters in the next test are one too many.
    EXPECT_EQ(whyNoWindowsFileName(std::string(255, 'a')), "");
}

TEST(WindowsFileName, RefusedNamesSayWhy) {
    struct Case {
        std::string name;
        std::string why;
    };
    // The shared end of the device messages. Each case puts the device name in front in capitals,
    // however the tested name is written: "prn" is reported as PRN.
    const std::string device =
        " is the name of a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), with or "
        "without an extension";
    // For devices, what counts is the part before the first dot, less any spaces at its end:
    // "NUL.tar.gz" is NUL and "con .log" is CON. Control characters are reported as two upper-case
    // hex digits, since they could not be read in a message.
    const Case cases[] = {
        {"", "it is empty"},
        {std::string(256, 'a'), "it is longer than the 255 characters a file name may have"},
        {"a<b", "it holds the character <, which Windows does not allow in a file name"},
        {"a>b", "it holds the character >, which Windows does not allow in a file name"},
        {"C:", "it holds the character :, which Windows does not allow in a file name"},
        {"say\"so", "it holds the character \", which Windows does not allow in a file name"},
        {"a/b", "it holds the character /, which Windows does not allow in a file name"},
        {"a\\b", "it holds the character \\, which Windows does not allow in a file name"},
        {"a|b", "it holds the character |, which Windows does not allow in a file name"},
        {"what?", "it holds the character ?, which Windows does not allow in a file name"},
        {"*", "it holds the character *, which Windows does not allow in a file name"},
        {"tab\there", "it holds the control character 0x09"},
        {std::string("a\x1F", 2), "it holds the control character 0x1F"},
        {"NODALYX ", "it ends with a space, which Windows drops from a file name"},
        {"NODALYX.", "it ends with a dot, which Windows drops from a file name"},
        {"CON", "CON" + device},
        {"prn", "PRN" + device},
        {"Aux", "AUX" + device},
        {"nul", "NUL" + device},
        {"COM1", "COM1" + device},
        {"com9", "COM9" + device},
        {"LPT1", "LPT1" + device},
        {"lpt9", "LPT9" + device},
        {"con.txt", "CON" + device},
        {"NUL.tar.gz", "NUL" + device},
        {"con .log", "CON" + device},
    };
    for (const Case& c : cases) {
        // Compares the full wording, so changing a message means changing this table too.
        EXPECT_EQ(whyNoWindowsFileName(c.name), c.why) << "name: " << c.name;
    }
}

}  // namespace
}  // namespace nodalyx
