#include "run/read_only_file_system.h"

#include <algorithm>
#include <cstring>

#include "base/run_error.h"

namespace nodalyx {

namespace {

/// The record file of a missing file: every byte reads as 0, as past the end of an empty file.
class EmptyRecordFile : public RecordFile {
public:
    void read(std::uint64_t, std::span<unsigned char> out) override {
        std::fill(out.begin(), out.end(), static_cast<unsigned char>(0));
    }
};

}  // namespace

std::unique_ptr<RecordFile> ReadOnlyFileSystem::openRecordFile(std::string_view path) {
    // Opened as text first: that finds an existing file without ever creating one, and fails
    // as a run would for a missing directory (76), a refusal (75) or another program's hold.
    try {
        board_.openTextFile(path);
    } catch (const RunError& error) {
        if (error.code() != errc::fileNotFound) throw;
        return std::make_unique<EmptyRecordFile>();
    }
    return board_.openRecordFile(path);
}

void ReadOnlyFileSystem::keep(std::span<const FileContents> files) {
    for (const FileContents& file : files) {
        auto same = [&](const FileContents& k) { return k.path == file.path; };
        kept_.erase(std::remove_if(kept_.begin(), kept_.end(), same), kept_.end());
        kept_.push_back(file);
    }
}

void ReadOnlyFileSystem::replaceFiles(std::span<const FileContents> files) {
    keep(files);
}

void ReadOnlyFileSystem::replaceHostFiles(std::span<const FileContents> files) {
    keep(files);
}

}  // namespace nodalyx
