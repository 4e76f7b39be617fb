/*
 * Checks how DOS-style paths become host paths through a drive map. Most tests are tables: each
 * path goes through planHostPath with a DriveMap built from name and value pairs, and joinHostPath
 * flattens the resulting base and components into one string to compare. The later tests call the
 * planners directly, for the current drive and for paths already in host form, and the last covers
 * name matching.
 */
#include "host/dos_path.h"
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace nodalyx {
namespace {

/// The plan written out as one host path, "/" between the parts.
std::string joinHostPath(const std::string& base, const std::vector<std::string>& components) {
    std::string path = base;
    for (const std::string& component : components) {
        // An empty path gets no slash, or a relative plan would turn into a rooted one. A base
        // that ends in a slash gets no second: "/" with "a" and "b" gives "/a/b".
        if (!path.empty() && path.back() != '/') path += '/';
        path += component;
    }
    return path.empty() ? std::string(".") : path;
}

struct Case {
    const char* dosPath;
    const char* host;  ///< joined plan, or the unmapped drive
};

/// Checks each path's plan.
void expectPlans(const DriveMap& drives, std::span<const Case> cases) {
    for (const Case& c : cases) {
        HostPathPlan plan = planHostPath(c.dosPath, drives);
        // Both outcomes share one string, so a single table column covers them: "C:\WHO.CFG" with
        // no C mapping gives "unmapped C:", and the base and components are then not looked at.
        std::string got = plan.unmappedDrive.empty() ? joinHostPath(plan.base, plan.components)
                                                     : "unmapped " + plan.unmappedDrive;
        EXPECT_EQ(got, c.host) << c.dosPath;
    }
}

TEST(DosPath, MapsDosPathsOntoHostDirectories) {
    DriveMap drives = DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", "/srv/bbs"},
                                                 {"NODALYX_DRIVE_e", "rel/e"},
                                                 {"NODALYX_DRIVE_F", ""},
                                                 {"OTHER", "x"}});
    // Runs of either separator count as one and a trailing one is dropped. "D:SF" is expected to
    // equal "D:\SF", as the drive's root stands in for a current directory. The lower-case key
    // still serves "E:", while the empty value leaves F unmapped.
    const Case cases[] = {
        {"D:\\SF\\sfusers.dat", "/srv/bbs/SF/sfusers.dat"},
        {"d:\\SF\\\\sfusers.dat", "/srv/bbs/SF/sfusers.dat"},
        {"D:/SF//DISPLAY/", "/srv/bbs/SF/DISPLAY"},
        {"D:SF", "/srv/bbs/SF"},
        {"D:SF\\", "/srv/bbs/SF"},
        {"D:\\", "/srv/bbs"},
        {"D:", "/srv/bbs"},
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
    expectPlans(drives, cases);
}

// As on DOS, ".." at the root of a drive stays there, and "." is the folder it stands in: no
// path on a drive leaves the drive's host directory. A relative path keeps its names for the
// host, which resolves them from the working directory.
TEST(DosPath, DotDotStaysOnTheDrive) {
    DriveMap drives = DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", "/srv/bbs"}});
    // In "D:\SF\NODE1\..\..\..\X" the first two ".." remove NODE1 and SF, the third finds nothing
    // left to remove, and X lands in /srv/bbs. Only the exact names "." and ".." are special, so
    // "..x" and "..." stay. A rooted path without a drive stops at "/" in the same way.
    const Case cases[] = {
        {"D:\\..", "/srv/bbs"},
        {"D:..", "/srv/bbs"},
        {"D:\\..\\..\\outside", "/srv/bbs/outside"},
        {"D:\\..\\..\\..\\..", "/srv/bbs"},
        {"D:\\SF\\NODE1\\..\\DOOR.SYS", "/srv/bbs/SF/DOOR.SYS"},
        {"D:\\SF\\NODE1\\..\\..\\..\\X", "/srv/bbs/X"},
        {"D:SF\\..\\..\\X", "/srv/bbs/X"},
        {"d:/SF/../", "/srv/bbs"},
        {"D:\\.\\SF\\.", "/srv/bbs/SF"},
        {"D:.\\SF\\\\.\\..\\X", "/srv/bbs/X"},
        {"D:\\SF\\..x\\.y\\...", "/srv/bbs/SF/..x/.y/..."},
        {"Q:\\..\\X", "unmapped Q:"},
        {"\\..\\etc", "/etc"},
        {"\\SF\\..\\..\\..\\etc\\.", "/etc"},
        {"..\\X", "../X"},
        {"SF\\..\\..\\X", "SF/../../X"},
        {".\\who.cfg", "./who.cfg"},
        {"..", ".."},
    };
    expectPlans(drives, cases);
}

TEST(DosPath, RootedPathsLieOnTheCurrentDriveWhenItIsMapped) {
    // With no current drive named, a mapped C takes the rooted paths.
    DriveMap mappedC = DriveMap::fromEnvironment({{"NODALYX_DRIVE_C", "/dos/c"}});
    EXPECT_EQ(joinHostPath(planHostPath("\\sfnod1.bbs", mappedC).base,
                           planHostPath("\\sfnod1.bbs", mappedC).components),
              "/dos/c/sfnod1.bbs");
    DriveMap currentD =
        DriveMap::fromEnvironment({{"NODALYX_DRIVE_D", "/dos/d"}, {"NODALYX_CURRENT_DRIVE", "d"}});
    HostPathPlan plan = planHostPath("\\SF\\X", currentD);
    EXPECT_EQ(joinHostPath(plan.base, plan.components), "/dos/d/SF/X");
    plan = planHostPath("\\..\\..\\SF\\.\\X", currentD);  // ".." stays at the drive's root
    EXPECT_EQ(joinHostPath(plan.base, plan.components), "/dos/d/SF/X");
    // A current drive without a mapping falls back to the host's root; it is not reported as
    // unmapped, as a path spelled "Q:\SF" would be.
    DriveMap unmappedCurrent = DriveMap::fromEnvironment({{"NODALYX_CURRENT_DRIVE", "Q"}});
    plan = planHostPath("\\SF", unmappedCurrent);
    EXPECT_EQ(joinHostPath(plan.base, plan.components), "/SF");
}

TEST(DosPath, HostPathsKeepTheirOwnDotDot) {
    // The ".." must survive: if /var/www is a symbolic link, removing the pair by text would name
    // a different folder.
    HostPathPlan plan = planHostFilePath("/var/www/../status.json");
    EXPECT_EQ(joinHostPath(plan.base, plan.components), "/var/www/../status.json");
    plan = planHostFilePath("../web\\./x.html");  // a backslash is a host name's own character
    EXPECT_EQ(plan.components, (std::vector<std::string>{"..", "web\\.", "x.html"}));
}

TEST(DosPath, NamesMatchWithoutRegardToAsciiCase) {
    EXPECT_TRUE(sameNameIgnoringCase("SFWHOSON.DAT", "sfwhoson.dat"));
    EXPECT_FALSE(sameNameIgnoringCase("sfwhoson.dat", "sfwhoson.da"));
    // In code page 437 these bytes are the small and capital u with umlaut, a pair that a wider
    // folding would match.
    EXPECT_FALSE(sameNameIgnoringCase("\x81", "\x9a"));  // only ASCII letters fold
}

}  // namespace
}  // namespace nodalyx
