// The Windows walk and its link rule, on volumes kept in memory behind PathHandles: which links
// are followed, where their targets lead, and that every decision holds for the handle it was
// taken on, whatever another account renames or swaps between two calls. (Wine shows none of
// this: it reports no reparse point through a handle and gives every file one owner.)

#include "host/windows_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "host/windows_links.h"
#include "support/reparse_data.h"

namespace nodalyx {
namespace {

using Data = std::vector<unsigned char>;

std::wstring upper(std::wstring_view name) {
    std::wstring text(name);
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

/// Volumes in memory, opened one name at a time as the system opens them. Owners are names:
/// "me" (the user the program runs as) and "admin" are trusted, "bbs" is the BBS's account,
/// "" is an owner that cannot be read.
class FakeVolumes : public PathHandles {
public:
    enum class Kind { folder, file, link, cloudFile };
    struct Node {
        Kind kind;
        std::string owner;
        Data reparse;
        std::map<std::wstring, std::shared_ptr<Node>> children;  // by upper-case name
        std::uint64_t index;
    };
    using NodeRef = std::shared_ptr<Node>;

    FakeVolumes() {
        for (const wchar_t* start : {L"C:\\", L"D:\\"})
            starts_[start] = make(Kind::folder, "admin");
    }

    /// Puts a new object at `path` (its folder must be there), in place of what was there.
    NodeRef put(std::wstring_view path, Kind kind, std::string owner, Data reparse = {}) {
        NodeRef node = make(kind, std::move(owner));
        node->reparse = std::move(reparse);
        place(path, node);
        return node;
    }
    void place(std::wstring_view path, NodeRef node) {
        WindowsPathParts parts = splitWindowsPath(path);
        const std::wstring last = upper(parts.names.back());
        parts.names.pop_back();
        at(parts)->children[last] = std::move(node);
    }
    NodeRef at(std::wstring_view path) { return at(splitWindowsPath(path)); }

    NodeRef nodeOf(HandleId id) const { return open_.at(id); }
    std::size_t openHandles() const { return open_.size(); }
    /// Runs after every open of a name: another account at work between two calls.
    std::function<void(std::wstring_view name)> afterOpen;

    std::wstring fullPathOf(std::string_view path, std::uint32_t&) override {
        return std::wstring(path.begin(), path.end());
    }
    HandleId openStart(std::wstring_view start, OpenFor, std::uint32_t& error) override {
        auto found = starts_.find(upper(start));
        if (found == starts_.end()) return failed(error, 3);
        return handleTo(found->second);
    }
    HandleId openIn(HandleId folder, std::wstring_view name, OpenFor purpose, bool itself,
                    std::uint32_t& error) override {
        // The system walks no path text after the start: one name at a time.
        EXPECT_EQ(name.find(L'\\'), std::wstring_view::npos) << "opened by a path text";
        const NodeRef& dir = open_.at(folder);
        auto found = dir->children.find(upper(name));
        if (found == dir->children.end()) return failed(error, 2);
        NodeRef node = found->second;
        if (node->kind == Kind::link && !itself) return failed(error, 1921);  // never asked
        if (purpose == OpenFor::reading && node->kind == Kind::folder) return failed(error, 5);
        HandleId id = handleTo(node);
        if (afterOpen) afterOpen(name);
        return id;
    }
    bool isMissing(std::uint32_t error) const override { return error == 2; }
    std::uint32_t factsOf(HandleId handle, HandleFacts& facts) override {
        const Node& node = *open_.at(handle);
        facts.folder = node.kind == Kind::folder;
        facts.link = node.kind == Kind::link;
        facts.otherReparse = node.kind == Kind::cloudFile;
        facts.volume = 7;
        facts.index = node.index;
        return 0;
    }
    OwnerSid ownerOf(HandleId handle) override {
        const std::string& owner = open_.at(handle)->owner;
        return OwnerSid(owner.begin(), owner.end());
    }
    Data reparseDataOf(HandleId handle) override { return open_.at(handle)->reparse; }
    bool trustedOwner(const OwnerSid& owner) const override {
        const std::string name(owner.begin(), owner.end());
        return name == "me" || name == "admin";
    }
    void close(HandleId handle) override { EXPECT_EQ(open_.erase(handle), 1u); }
    [[noreturn]] void fail(std::uint32_t error, std::string_view what,
                           std::string_view written) override {
        throw RunError(error == 2 ? errc::fileNotFound : errc::pathFileAccessError,
                       std::string(what) + " " + std::string(written) + ": system error " +
                           std::to_string(error));
    }
    [[noreturn]] void failMissingFolder(std::string_view what, std::string_view written) override {
        throw RunError(errc::pathNotFound,
                       std::string(what) + " " + std::string(written) + ": no such folder");
    }
    std::string shown(std::wstring_view text) const override {
        std::string shown;
        for (wchar_t c : text)
            shown += static_cast<char>(c);
        return shown;
    }

private:
    static HandleId failed(std::uint32_t& error, std::uint32_t code) {
        error = code;
        return 0;
    }
    NodeRef make(Kind kind, std::string owner) {
        return std::make_shared<Node>(Node{kind, std::move(owner), {}, {}, ++lastIndex_});
    }
    NodeRef at(const WindowsPathParts& parts) {
        NodeRef node = starts_.at(upper(parts.start));
        for (const std::wstring& name : parts.names)
            node = node->children.at(upper(name));
        return node;
    }
    HandleId handleTo(NodeRef node) {
        open_[++lastHandle_] = std::move(node);
        return lastHandle_;
    }

    std::map<std::wstring, NodeRef> starts_;
    std::map<HandleId, NodeRef> open_;
    std::uint64_t lastIndex_ = 0;
    HandleId lastHandle_ = 0;
};

using Kind = FakeVolumes::Kind;

/// A board: the BBS's folders owned by the BBS's account, and a folder of this user's that the
/// BBS's account must never reach through a link.
class WindowsWalkTest : public testing::Test {
protected:
    WindowsWalkTest() {
        volumes.put(L"C:\\BBS", Kind::folder, "me");
        volumes.put(L"C:\\BBS\\SF", Kind::folder, "bbs");
        volumes.put(L"C:\\BBS\\SF\\WHO.CFG", Kind::file, "bbs");
        volumes.put(L"C:\\BBS\\OUT", Kind::folder, "bbs");
        volumes.put(L"C:\\BBS\\OUT\\SFNOD1.BBS", Kind::file, "bbs");
        volumes.put(L"C:\\PRIVATE", Kind::folder, "me");
        volumes.put(L"C:\\PRIVATE\\SFNOD1.BBS", Kind::file, "me");
        volumes.put(L"C:\\BBS\\SEALED", Kind::folder, "");
        volumes.put(L"C:\\BBS\\SEALED\\SFNOD1.BBS", Kind::file, "");
        volumes.put(L"D:\\OUT", Kind::folder, "bbs");
        volumes.put(L"D:\\OUT\\SFNOD1.BBS", Kind::file, "bbs");
    }

    Walked walk(std::string_view path, OpenFor purpose = OpenFor::looking) {
        return walker.walk(path, purpose, "writing");
    }
    /// The error code a walk of `path` throws; 0 when it throws none.
    int refusal(std::string_view path, OpenFor purpose = OpenFor::looking) {
        try {
            walk(path, purpose);
        } catch (const RunError& error) {
            return error.code();
        }
        return 0;
    }

    FakeVolumes volumes;
    WindowsWalk walker{volumes};
};

TEST_F(WindowsWalkTest, FollowsALinkOnlyForAnOwnerItTrustsOrTheOwnerOfWhatItLeadsTo) {
    struct Case {
        std::string linkOwner;
        std::wstring target;  ///< a folder of the same name's owner, and the file in it
        bool followed;
    };
    const Case cases[] = {
        {"me", L"C:\\PRIVATE", true},
        {"admin", L"C:\\PRIVATE", true},
        {"bbs", L"C:\\BBS\\OUT", true},
        {"bbs", L"C:\\PRIVATE", false},
        {"", L"C:\\BBS\\OUT", false},
        {"bbs", L"D:\\OUT", true},
        // Owners that cannot be read are no match for each other.
        {"", L"C:\\BBS\\SEALED", false},
    };
    for (const Case& c : cases) {
        const std::wstring file = c.target + L"\\SFNOD1.BBS";
        // A link in place of a folder on the way, judged by the folder it leads to.
        volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, c.linkOwner, absoluteLink(c.target));
        // A link in place of the file itself, judged by the file.
        volumes.put(L"C:\\BBS\\SF\\SFNOD1.BBS", Kind::link, c.linkOwner, absoluteLink(file));
        for (const char* path : {"C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS", "C:\\BBS\\SF\\SFNOD1.BBS"}) {
            SCOPED_TRACE(path);
            SCOPED_TRACE("link owned by '" + c.linkOwner + "'");
            if (!c.followed) {
                EXPECT_EQ(refusal(path), errc::permissionDenied);
                continue;
            }
            Walked walked = walk(path);
            ASSERT_TRUE(walked.exists());
            EXPECT_EQ(volumes.nodeOf(walked.object), volumes.at(file));
            EXPECT_EQ(volumes.nodeOf(walked.folder), volumes.at(c.target));
            EXPECT_EQ(walked.host, file);
        }
    }
}

TEST_F(WindowsWalkTest, ALinkThatLeadsNowhereIsFollowedOnlyForAnOwnerItTrusts) {
    volumes.put(L"C:\\BBS\\SF\\MINE.BBS", Kind::link, "me", absoluteLink(L"C:\\BBS\\OUT\\NEW"));
    Walked walked = walk("C:\\BBS\\SF\\MINE.BBS");
    EXPECT_FALSE(walked.exists());
    EXPECT_EQ(volumes.nodeOf(walked.folder), volumes.at(L"C:\\BBS\\OUT"));
    EXPECT_EQ(walked.name, L"NEW");

    volumes.put(L"C:\\BBS\\SF\\THEIRS.BBS", Kind::link, "bbs", absoluteLink(L"C:\\BBS\\OUT\\NEW"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\THEIRS.BBS"), errc::permissionDenied);
    // Nor as a folder on the way: refused before the missing folder is reported.
    volumes.put(L"C:\\BBS\\SF\\GONE", Kind::link, "bbs", absoluteLink(L"C:\\BBS\\NONE"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\GONE\\X"), errc::permissionDenied);
    volumes.put(L"C:\\BBS\\SF\\GONE", Kind::link, "me", absoluteLink(L"C:\\BBS\\NONE"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\GONE\\X"), errc::pathNotFound);
}

TEST_F(WindowsWalkTest, ALinkIsJudgedByWhatItFinallyLeadsTo) {
    // The BBS's link to a trusted link: what counts is where the chain ends.
    volumes.put(L"C:\\BBS\\SF\\NEXT", Kind::link, "me", relativeLink(L"..\\..\\PRIVATE"));
    volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "bbs", relativeLink(L"NEXT"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS"), errc::permissionDenied);

    volumes.put(L"C:\\BBS\\SF\\NEXT", Kind::link, "me", relativeLink(L"..\\OUT"));
    Walked walked = walk("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS");
    EXPECT_EQ(volumes.nodeOf(walked.object), volumes.at(L"C:\\BBS\\OUT\\SFNOD1.BBS"));
}

TEST_F(WindowsWalkTest, ALinksTargetLeadsFromWhereTheLinkWasMet) {
    volumes.put(L"D:\\LAND", Kind::folder, "bbs");
    volumes.put(L"D:\\LAND\\SFNOD1.BBS", Kind::file, "bbs");
    volumes.put(L"D:\\OUT\\UP", Kind::link, "me", relativeLink(L"..\\LAND"));
    struct Case {
        Data link;
        std::string path;
        std::wstring reached;
    };
    const Case cases[] = {
        {relativeLink(L"..\\OUT"), "C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS", L"C:\\BBS\\OUT\\SFNOD1.BBS"},
        {relativeLink(L".\\..\\X\\..\\OUT\\."), "C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS",
         L"C:\\BBS\\OUT\\SFNOD1.BBS"},
        // ".." stops at the start.
        {relativeLink(L"..\\..\\..\\..\\BBS\\OUT"), "C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS",
         L"C:\\BBS\\OUT\\SFNOD1.BBS"},
        {relativeLink(L"\\BBS\\OUT"), "C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS",
         L"C:\\BBS\\OUT\\SFNOD1.BBS"},
        {junction(L"D:\\OUT"), "C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS", L"D:\\OUT\\SFNOD1.BBS"},
        // A link's ".." is the folder the walk came through: after the junction, D:\OUT's.
        {junction(L"D:\\OUT"), "C:\\BBS\\SF\\DISPLAY\\UP\\SFNOD1.BBS", L"D:\\LAND\\SFNOD1.BBS"},
        // A link to a start itself.
        {junction(L"D:\\"), "C:\\BBS\\SF\\DISPLAY\\OUT\\SFNOD1.BBS", L"D:\\OUT\\SFNOD1.BBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "me", c.link);
        Walked walked = walk(c.path);
        ASSERT_TRUE(walked.exists());
        EXPECT_EQ(volumes.nodeOf(walked.object), volumes.at(c.reached));
        EXPECT_EQ(walked.host, c.reached);
    }
}

TEST_F(WindowsWalkTest, RefusesLinksOfOtherKindsAndLoops) {
    volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "me",
                reparseData(0xA000001D, L"/mnt/c/BBS/OUT", L"/mnt/c/BBS/OUT"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS"), errc::permissionDenied);
    volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "me", relativeLink(L"LOOP"));
    volumes.put(L"C:\\BBS\\SF\\LOOP", Kind::link, "me", relativeLink(L"DISPLAY"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS"), errc::pathFileAccessError);
}

TEST_F(WindowsWalkTest, MissingNamesAndNamesThatAreNoFolder) {
    EXPECT_EQ(refusal("C:\\BBS\\NONE\\WHO.CFG"), errc::pathNotFound);
    EXPECT_EQ(refusal("C:\\BBS\\SF\\WHO.CFG\\X"), errc::pathNotFound);
    EXPECT_EQ(refusal("C:\\BBS\\SF\\WHO.CFG\\"), errc::pathNotFound);
    EXPECT_EQ(refusal("Q:\\SF\\WHO.CFG"), errc::pathFileAccessError);
    Walked missing = walk("C:\\BBS\\SF\\NEW.CFG");
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(volumes.nodeOf(missing.folder), volumes.at(L"C:\\BBS\\SF"));
    EXPECT_EQ(missing.name, L"NEW.CFG");
    // Names are the system's to match: in any case.
    Walked found = walk("c:\\bbs\\sf\\who.cfg", OpenFor::reading);
    EXPECT_EQ(volumes.nodeOf(found.object), volumes.at(L"C:\\BBS\\SF\\WHO.CFG"));
}

TEST_F(WindowsWalkTest, EveryDecisionHoldsForTheHandleItWasTakenOn) {
    FakeVolumes::NodeRef trusted =
        volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "me", absoluteLink(L"C:\\BBS\\OUT"));
    FakeVolumes::NodeRef untrusted =
        std::make_shared<FakeVolumes::Node>(*trusted);  // the BBS's own, to this user's folder
    untrusted->owner = "bbs";
    untrusted->reparse = absoluteLink(L"C:\\PRIVATE");
    untrusted->index = 999;
    // As soon as the walk has opened the link, the BBS's account swaps it for its own.
    auto swapTo = [&](FakeVolumes::NodeRef other) {
        volumes.afterOpen = [&, other](std::wstring_view name) {
            if (name == L"DISPLAY") volumes.place(L"C:\\BBS\\SF\\DISPLAY", other);
        };
    };
    swapTo(untrusted);
    Walked walked = walk("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS");
    EXPECT_EQ(volumes.nodeOf(walked.object), volumes.at(L"C:\\BBS\\OUT\\SFNOD1.BBS"));
    // And the other way round: a link refused stays refused.
    volumes.place(L"C:\\BBS\\SF\\DISPLAY", untrusted);
    swapTo(trusted);
    EXPECT_EQ(refusal("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS"), errc::permissionDenied);

    // A folder on the way renamed and another put in its place: the walk stays in the first.
    FakeVolumes::NodeRef first = volumes.at(L"C:\\BBS\\SF\\WHO.CFG");
    volumes.afterOpen = [&](std::wstring_view name) {
        if (name == L"SF") volumes.put(L"C:\\BBS\\SF", Kind::folder, "bbs");
    };
    walked = walk("C:\\BBS\\SF\\WHO.CFG", OpenFor::reading);
    EXPECT_EQ(volumes.nodeOf(walked.object), first);

    // A cloud file is opened again for what it stands for: it must still be the same file.
    volumes.put(L"C:\\BBS\\OUT\\CLOUD.DAT", Kind::cloudFile, "bbs");
    volumes.afterOpen = nullptr;
    walked = walk("C:\\BBS\\OUT\\CLOUD.DAT", OpenFor::reading);
    EXPECT_EQ(volumes.nodeOf(walked.object), volumes.at(L"C:\\BBS\\OUT\\CLOUD.DAT"));
    volumes.afterOpen = [&](std::wstring_view name) {
        if (name == L"CLOUD.DAT") volumes.put(L"C:\\BBS\\OUT\\CLOUD.DAT", Kind::file, "bbs");
    };
    EXPECT_EQ(refusal("C:\\BBS\\OUT\\CLOUD.DAT", OpenFor::reading), errc::permissionDenied);
}

TEST_F(WindowsWalkTest, HoldsEveryHandleUntilTheWalkIsLetGo) {
    volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "me", relativeLink(L"..\\OUT"));
    {
        Walked walked = walk("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS");
        // C:\, BBS, SF, the link, OUT and the file.
        EXPECT_EQ(volumes.openHandles(), 6u);
        EXPECT_EQ(walked.held.size(), 6u);
        HandleId object = walked.takeObject();
        EXPECT_EQ(volumes.nodeOf(object), volumes.at(L"C:\\BBS\\OUT\\SFNOD1.BBS"));
        EXPECT_FALSE(walked.exists());
        EXPECT_EQ(walked.held.size(), 5u);
        volumes.close(object);
    }
    EXPECT_EQ(volumes.openHandles(), 0u);
    volumes.put(L"C:\\BBS\\SF\\DISPLAY", Kind::link, "bbs", absoluteLink(L"C:\\PRIVATE"));
    EXPECT_EQ(refusal("C:\\BBS\\SF\\DISPLAY\\SFNOD1.BBS"), errc::permissionDenied);
    EXPECT_EQ(volumes.openHandles(), 0u);
}

}  // namespace
}  // namespace nodalyx
