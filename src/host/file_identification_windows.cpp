#include <windows.h>

#include <string>

#include "host/file_identification.h"
#include "host/oem_text_windows.h"

namespace nodalyx {

namespace {

/// Opened for no access at all and sharing everything, so that no program of the BBS finds
/// the file held; a folder needs backup semantics to be opened.
std::optional<FileIdentity> identityOf(const std::wstring& path, DWORD flags) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

/// The folder as the path names it, links on the way followed; the last name as itself, a
/// reparse point (a link, a junction) not followed.
class WindowsFileIdentifier : public FileIdentifier {
public:
    HostPlace placeOf(std::string_view hostPath) override {
        std::wstring path = wideFromOem(hostPath);
        std::size_t cut = path.find_last_of(L"\\/");
        std::wstring folder;
        std::wstring name;
        if (cut == std::wstring::npos) {
            bool drive = path.size() >= 2 && path[1] == L':';
            // "C:NAME" lies in the current folder of drive C.
            folder = drive ? path.substr(0, 2) + L"." : L".";
            name = path.substr(drive ? 2 : 0);
        } else {
            folder = path.substr(0, cut);
            // The root itself: "\NAME", "C:\NAME".
            if (folder.empty() || folder.back() == L':') folder += L'\\';
            name = path.substr(cut + 1);
        }
        HostPlace place;
        place.name = oemFromWide(name);
        place.file = identityOf(path, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!name.empty() && name != L"." && name != L"..") place.folder = identityOf(folder, 0);
        return place;
    }
};

}  // namespace

std::unique_ptr<FileIdentifier> makeHostFileIdentifier() {
    return std::make_unique<WindowsFileIdentifier>();
}

}  // namespace nodalyx
