// Which file a host path names, on the real file system: hard links are one file, a link in the
// last name is taken for itself, and a name not there yet is known by its folder and its name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/file_identification.h"
#include "support/temp_dir.h"

namespace nodalyx {
namespace {

using namespace testing;

TEST(FileIdentification, PathsAreOneFileByIdentityOrByFolderAndName) {
    TempDir dir;
    dir.write("a.dat", "A");
    dir.write("c.dat", "C");
    std::filesystem::create_directory(dir / "b");
    ASSERT_EQ(::link((dir / "a.dat").c_str(), (dir / "b/hard").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "a.dat").c_str(), (dir / "soft").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "b").c_str(), (dir / "folder-link").c_str()), 0);
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"a.dat", "b/hard", true},              // a hard link
        {"a.dat", "soft", false},               // a link in the last name is not followed
        {"a.dat", "A.DAT", true},               // a name there and one not, in another case
        {"NEW.TXT", "new.txt", true},           // neither there yet
        {"b/../NEW.TXT", "NEW.TXT", true},      // one folder on two ways
        {"folder-link/NEW", "b/new", true},     // a link on the way is the folder it leads to
        {"b", "b/.", true},                     // a folder itself
        {"a.dat", "c.dat", false},              // two files
        {"b/a.dat", "a.dat", false},            // one name in two folders
        {"gone/x.json", "gone/x.json", false},  // a folder not there: nothing to compare
    };
    std::unique_ptr<FileIdentifier> identifier = makeHostFileIdentifier();
    for (const Case& c : cases) {
        HostPlace a = identifier->placeOf(dir / c.a);
        HostPlace b = identifier->placeOf(dir / c.b);
        EXPECT_EQ(samePlace(a, b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(samePlace(b, a), c.same) << c.b << " and " << c.a;
    }
    HostPlace missing = identifier->placeOf(dir / "b/New.Txt");
    EXPECT_FALSE(missing.file);
    EXPECT_EQ(missing.name, "New.Txt");
    EXPECT_EQ(missing.folder, identifier->placeOf(dir / "b").file);
}

}  // namespace
}  // namespace nodalyx
