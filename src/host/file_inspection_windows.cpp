#include <windows.h>

#include <algorithm>
#include <string>

#include "host/file_inspection.h"
#include "host/file_system_windows.h"

namespace nodalyx {

namespace {

/// Windows has its own drive letters and finds names without regard to case, so a drive is
/// never unmapped here and a name has at most one variant. A write is asked about as the
/// host file system would make it.
class WindowsFileInspector : public FileInspector {
public:
    std::string unmappedDriveVariable(std::string_view) override { return {}; }

    bool isDirectory(std::string_view path) override {
        DWORD attributes = GetFileAttributesA(std::string(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool isWritableDirectory(std::string_view path) override {
        if (!isDirectory(path)) return false;
        // Asked without making a file: a directory on a read-only volume cannot take one.
        char full[MAX_PATH];
        char* name = nullptr;
        if (GetFullPathNameA(std::string(path).c_str(), MAX_PATH, full, &name) == 0) return false;
        char volume[MAX_PATH];
        if (!GetVolumePathNameA(full, volume, MAX_PATH)) return true;
        DWORD flags = 0;
        if (!GetVolumeInformationA(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
            return true;
        }
        return (flags & FILE_READ_ONLY_VOLUME) == 0;
    }

    std::vector<std::string> caseVariants(std::string_view path) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA(std::string(path).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        names.emplace_back(found.cFileName);
        FindClose(search);
        return names;
    }

    void probeReplacement(std::string_view path, std::uint64_t) override {
        fs_.probeReplacement(path);
    }

    void probeCreation(std::string_view path) override { fs_.probeCreation(path); }

private:
    WindowsFileSystem fs_;
};

}  // namespace

std::unique_ptr<FileInspector> makeHostFileInspector() {
    return std::make_unique<WindowsFileInspector>();
}

}  // namespace nodalyx
