#include "host/dos_path.h"
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace nodalyx {
namespace {

/// The plan written out as one host path, "/" between the parts.
std::string joinHostPath(const std::string& base, const std::vector<std::string>& components) {
    std::string path = base;
    for (const std::string& component : components) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += component;
    }
    return path.empty() ? std::string(".") : path;
}

struct Case {
    const char* dosPath;
    const char* host;  ///< joined plan, or the unmapped drive
};

TEST(DosPath, MapsDosPathsOntoHostDirectories) {
    DriveMap drives = DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", "/srv/bbs"},
                                                 {"NODALYX_DRIVE_e", "rel/e"},
                                                 {"NODALYX_DRIVE_F", ""},
                                                 {"OTHER", "x"}});
    const Case cases[] = {
        {"D:\\SF\\sfusers.dat", "/srv/bbs/SF/sfusers.dat"},
        {"d:\\SF\\\\sfusers.dat", "/srv/bbs/SF/sfusers.dat"},
        {"D:/SF//DISPLAY/", "/srv/bbs/SF/DISPLAY"},
        {"D:SF", "/srv/bbs/SF"},
        {"D:\\", "/srv/bbs"},
        {"E:\\NODE1\\DOOR.SYS", "rel/e/NODE1/DOOR.SYS"},
        {"\\sfwhoson.dat", "/sfwhoson.dat"},
        {"/srv/bbs/sf", "/srv/bbs/sf"},
        {"sub\\who.cfg", "sub/who.cfg"},
        {"who.cfg", "who.cfg"},
        {"*.cfg", "*.cfg"},
        {"\\\\a\\/\\b\\", "/a/b"},
        {"D:a\\b\\\\", "/srv/bbs/a/b"},
        {"C:\\WHO.CFG", "unmapped C:"},
        {"F:\\X", "unmapped F:"},
    };
    for (const Case& c : cases) {
        HostPathPlan plan = planHostPath(c.dosPath, drives);
        std::string got = plan.unmappedDrive.empty() ? joinHostPath(plan.base, plan.components)
                                                     : "unmapped " + plan.unmappedDrive;
        EXPECT_EQ(got, c.host) << c.dosPath;
        // The names joined at once, for the one call that opens a whole path, are the same.
        std::string_view rest = startOfHostPath(c.dosPath, drives).rest;
        std::string joined(rest.size(), '?');
        joined.resize(joinNames(rest, joined.data()));
        EXPECT_EQ(joined, plan.components.empty() ? "" : joinHostPath("", plan.components))
            << c.dosPath;
    }
}

TEST(DosPath, RootedPathsLieOnTheCurrentDriveWhenItIsMapped) {
    DriveMap mappedC = DriveMap::fromEnvironment({{"NODALYX_DRIVE_C", "/dos/c"}});
    EXPECT_EQ(joinHostPath(planHostPath("\\sfnod1.bbs", mappedC).base,
                           planHostPath("\\sfnod1.bbs", mappedC).components),
              "/dos/c/sfnod1.bbs");
    DriveMap currentD =
        DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", "/dos/d"}, {"NODALYX_CURRENT_DRIVE", "d"}});
    HostPathPlan plan = planHostPath("\\SF\\X", currentD);
    EXPECT_EQ(joinHostPath(plan.base, plan.components), "/dos/d/SF/X");
    DriveMap unmappedCurrent = DriveMap::fromEnvironment({{"NODALYX_CURRENT_DRIVE", "Q"}});
    plan = planHostPath("\\SF", unmappedCurrent);
    EXPECT_EQ(joinHostPath(plan.base, plan.components), "/SF");
}

TEST(DosPath, NamesMatchWithoutRegardToAsciiCase) {
    EXPECT_TRUE(sameNameIgnoringCase("SFWHOSON.DAT", "sfwhoson.dat"));
    EXPECT_FALSE(sameNameIgnoringCase("sfwhoson.dat", "sfwhoson.da"));
    EXPECT_FALSE(sameNameIgnoringCase("\x81", "\x9a"));  // only ASCII letters fold
}

}  // namespace
}  // namespace nodalyx
