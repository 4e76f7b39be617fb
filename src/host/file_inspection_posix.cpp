#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/dos_path.h"
#include "host/file_inspection.h"
#include "host/file_system_posix.h"
#include "host/process.h"

namespace nodalyx {

namespace {

/// The DOS path of the directory a path's last name lies in, and that name.
std::pair<std::string, std::string> splitLastName(std::string_view path) {
    std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos) {
        bool drive = path.size() >= 2 && path[1] == ':';
        return {std::string(path.substr(0, drive ? 2 : 0)),
                std::string(path.substr(drive ? 2 : 0))};
    }
    std::string directory(path.substr(0, separator));
    if (directory.empty() || directory.back() == ':') directory += '\\';  // the root itself
    return {directory, std::string(path.substr(separator + 1))};
}

class PosixFileInspector : public FileInspector {
public:
    explicit PosixFileInspector(DriveMap drives) : drives_(drives), fs_(std::move(drives)) {}

    std::string unmappedDriveVariable(std::string_view path) override {
        HostPathPlan plan = planHostPath(path, drives_);
        if (plan.unmappedDrive.empty()) return {};
        return "NODALYX_DRIVE_" + plan.unmappedDrive.substr(0, 1);
    }

    bool isDirectory(std::string_view path) override {
        std::string host;
        if (!hostPath(path, host)) return false;
        struct stat st {};
        return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool isWritableDirectory(std::string_view path) override {
        std::string host;
        if (!isDirectory(path) || !hostPath(path, host)) return false;
        return ::faccessat(AT_FDCWD, host.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }

    bool isReadOnlyFile(std::string_view path) override {
        std::string host;
        if (!hostPath(path, host)) return false;
        struct stat st {};
        return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }

    std::vector<std::string> caseVariants(std::string_view path) override {
        auto [directory, name] = splitLastName(path);
        std::string host;
        std::vector<std::string> names;
        if (name.empty() || !hostPath(directory, host)) return names;
        DIR* dir = ::opendir(host.c_str());
        if (dir == nullptr) return names;
        while (const dirent* entry = ::readdir(dir)) {
            if (sameNameIgnoringCase(entry->d_name, name)) names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    bool hostPath(std::string_view path, std::string& host) {
        try {
            host = fs_.hostPathOf(path, "checking");
            return true;
        } catch (const RunError&) {
            return false;
        }
    }

    DriveMap drives_;
    PosixFileSystem fs_;
};

}  // namespace

std::unique_ptr<FileInspector> makeHostFileInspector() {
    return std::make_unique<PosixFileInspector>(
        DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
}

}  // namespace nodalyx
