// Windows paths taken apart, and link targets decoded from reparse data: text alone, so tested
// on every host.

#include "host/windows_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reparse_data.h"

namespace nodalyx {
namespace {

using Names = std::vector<std::wstring>;

TEST(WindowsPathTest, SplitsEveryFormOfStart) {
    struct Case {
        std::wstring full;
        std::wstring start;
        Names names;
        bool endsInSeparator;
    };
    const Case cases[] = {
        {L"C:\\SF\\WHO.CFG", L"C:\\", {L"SF", L"WHO.CFG"}, false},
        {L"C:\\", L"C:\\", {}, false},
        {L"c:\\SF\\", L"c:\\", {L"SF"}, true},
        {L"C:\\SF\\\\DISPLAY", L"C:\\", {L"SF", L"DISPLAY"}, false},
        {L"\\\\server\\share\\SF\\WHO.CFG", L"\\\\server\\share\\", {L"SF", L"WHO.CFG"}, false},
        {L"\\\\server\\share", L"\\\\server\\share\\", {}, false},
        {L"\\\\?\\C:\\SF", L"\\\\?\\C:\\", {L"SF"}, false},
        {L"\\\\.\\C:\\SF", L"\\\\.\\C:\\", {L"SF"}, false},
        {L"\\\\?\\UNC\\server\\share\\SF", L"\\\\?\\UNC\\server\\share\\", {L"SF"}, false},
        {L"\\\\?\\unc\\server\\share", L"\\\\?\\unc\\server\\share", {}, false},
        {L"\\\\?\\Volume{1234}\\SF\\X", L"\\\\?\\Volume{1234}\\", {L"SF", L"X"}, false},
        {L"\\\\.\\NUL", L"\\\\.\\NUL", {}, false},
        // A slash is a name's own character here: the system turned the separators already.
        {L"\\\\?\\C:\\A/B", L"\\\\?\\C:\\", {L"A/B"}, false},
    };
    for (const Case& c : cases) {
        WindowsPathParts parts = splitWindowsPath(c.full);
        EXPECT_EQ(parts.start, c.start) << c.full;
        EXPECT_EQ(parts.names, c.names) << c.full;
        EXPECT_EQ(parts.endsInSeparator, c.endsInSeparator) << c.full;
    }
}

TEST(LinkTargetTest, DecodesWhereEachKindOfLinkPoints) {
    using Kind = LinkTarget::Kind;
    struct Case {
        std::vector<unsigned char> data;
        Kind kind;
        std::wstring start;
        Names names;
        std::wstring text;
    };
    const Case cases[] = {
        {relativeLink(L"..\\OUT\\.\\X"),
         Kind::relative,
         L"",
         {L"..", L"OUT", L".", L"X"},
         L"..\\OUT\\.\\X"},
        {relativeLink(L"\\BBS\\OUT"), Kind::fromRoot, L"", {L"BBS", L"OUT"}, L"\\BBS\\OUT"},
        {absoluteLink(L"D:\\BBS\\OUT"), Kind::absolute, L"D:\\", {L"BBS", L"OUT"}, L"D:\\BBS\\OUT"},
        {junction(L"D:\\OUT"), Kind::absolute, L"D:\\", {L"OUT"}, L"D:\\OUT"},
        {junction(L"Volume{1234}\\"),
         Kind::absolute,
         L"\\\\?\\Volume{1234}\\",
         {},
         L"Volume{1234}\\"},
        {absoluteLink(L"UNC\\server\\share\\SF"),
         Kind::absolute,
         L"\\\\server\\share\\",
         {L"SF"},
         L"UNC\\server\\share\\SF"},
        // No print name: the substitute name is shown.
        {reparseData(junctionTag, L"\\??\\D:\\OUT", L""),
         Kind::absolute,
         L"D:\\",
         {L"OUT"},
         L"\\??\\D:\\OUT"},
        // A junction's target is a full NT path always: another text is no link to follow.
        {reparseData(junctionTag, L"OUT", L"OUT", 1), Kind::unknown, L"", {}, L"OUT"},
        // NT paths that name no start a link may be followed to.
        {reparseData(symbolicLinkTag, L"\\Device\\HarddiskVolume2\\OUT", L"x"),
         Kind::unknown,
         L"",
         {},
         L"x"},
        {reparseData(symbolicLinkTag, L"D:\\OUT", L"D:\\OUT"), Kind::unknown, L"", {}, L"D:\\OUT"},
    };
    for (const Case& c : cases) {
        LinkTarget target = linkTargetOf(c.data);
        EXPECT_EQ(target.kind, c.kind) << c.text;
        EXPECT_EQ(target.parts.start, c.start) << c.text;
        EXPECT_EQ(target.parts.names, c.names) << c.text;
        EXPECT_EQ(target.text, c.text);
    }
}

TEST(LinkTargetTest, OtherTagsAreNoLinkToFollow) {
    for (std::uint32_t tag : {0x80000017u /* a compressed file */, 0x9000001Au /* a cloud file */,
                              0xA000001Du /* a WSL link */}) {
        EXPECT_EQ(linkTargetOf(reparseData(tag, L"\\??\\D:\\OUT", L"D:\\OUT")).kind,
                  LinkTarget::Kind::unknown)
            << std::hex << tag;
    }
}

TEST(LinkTargetTest, DataThatDoesNotAddUpIsNoLink) {
    const std::vector<unsigned char> whole = absoluteLink(L"D:\\BBS\\OUT");
    ASSERT_EQ(linkTargetOf(whole).kind, LinkTarget::Kind::absolute);
    // Cut short anywhere: the lengths it gives point past its end.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_EQ(linkTargetOf(cut).kind, LinkTarget::Kind::unknown) << size;
    }
    // Names that lie outside the length the data gives itself, whatever follows it.
    std::vector<unsigned char> shortLength = whole;
    shortLength[4] = 12;
    shortLength[5] = 0;
    EXPECT_EQ(linkTargetOf(shortLength).kind, LinkTarget::Kind::unknown);
    std::vector<unsigned char> farOffset = whole;
    farOffset[8] = 0xF0;  // the substitute name's offset
    EXPECT_EQ(linkTargetOf(farOffset).kind, LinkTarget::Kind::unknown);
}

}  // namespace
}  // namespace nodalyx
