/*
 * Answers the configuration check's questions on POSIX by planning a DOS path against the drive
 * map and walking it to a descriptor. The folder questions turn a RunError into "no" or an empty
 * list, while the write probes let it through, because the error is their answer. The map is held
 * here as well as in the file system, since planHostPath returns an unmapped drive as data where
 * planOf throws.
 */
#include <fcntl.h>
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

constexpr std::string_view checking = "checking";

/// Every question is walked as a run walks, from descriptors: a folder deeper than PATH_MAX
/// is found as a run finds it, and a link is judged as a run judges it.
class PosixFileInspector : public FileInspector {
public:
    // The map is copied before it is moved because drives_ is declared before fs_; with the
    // members swapped, drives_ would copy a moved-from map.
    explicit PosixFileInspector(DriveMap drives) : drives_(drives), fs_(std::move(drives)) {}

    std::string unmappedDriveVariable(std::string_view path) override {
        HostPathPlan plan = planHostPath(path, drives_);
        if (plan.unmappedDrive.empty()) return {};
        return "NODALYX_DRIVE_" + plan.unmappedDrive.substr(0, 1);
    }

    bool isDirectory(std::string_view path) override {
        try {
            return fs_.reach(fs_.planOf(path, checking), O_PATH | O_DIRECTORY, checking, path)
                .exists();
        } catch (const RunError&) {
            return false;
        }
    }

    bool isWritableDirectory(std::string_view path) override {
        try {
            Reached folder =
                fs_.reach(fs_.planOf(path, checking), O_PATH | O_DIRECTORY, checking, path);
            // Making an entry in a folder takes search permission as well as write permission, so
            // both are asked for together.
            return folder.exists() && fs_.systemCalls().accessAt(folder.fd.get(), W_OK | X_OK) == 0;
        } catch (const RunError&) {
            return false;
        }
    }

    std::vector<std::string> caseVariants(std::string_view path) override {
        std::vector<std::string> variants;
        HostPathPlan plan = planHostPath(path, drives_);
        if (!plan.unmappedDrive.empty() || plan.components.empty()) return variants;
        // Copied, not referenced, because the component it comes from is overwritten next.
        const std::string name = plan.components.back();
        plan.components.back() = ".";  // the folder the name is in
        std::vector<std::string> names;
        try {
            Reached folder = fs_.reach(plan, O_PATH | O_DIRECTORY, checking, path);
            if (!folder.exists() || fs_.systemCalls().listNames(folder.fd.get(), names) != 0) {
                return variants;
            }
        } catch (const RunError&) {
            return variants;
        }
        for (std::string& entry : names) {
            if (sameNameIgnoringCase(entry, name)) variants.push_back(std::move(entry));
        }
        // A directory lists its names in no set order; sorting keeps the answer the same from run
        // to run.
        std::sort(variants.begin(), variants.end());
        return variants;
    }

    void probeReplacement(std::string_view path, std::uint64_t length) override {
        fs_.probeReplacement(path, length);
    }

    void probeCreation(std::string_view path) override { fs_.probeCreation(path); }

private:
    DriveMap drives_;
    PosixFileSystem fs_;
};

}  // namespace

std::unique_ptr<FileInspector> makeHostFileInspector() {
    return std::make_unique<PosixFileInspector>(
        DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
}

}  // namespace nodalyx
