/*
 * Wraps another file system so that a rebuild can be broken off between file operations. Most
 * calls run checkForStop, which throws RebuildStopped when a stop is asked for, and then forward
 * to the wrapped system. Opened files are wrapped too, so their reads ask the same question
 * through a reference back to this object.
 */
#include "watch/stoppable_file_system.h"

namespace nodalyx {

namespace {

// Owns the opened file but only refers to the file system, which must therefore outlive it.
class StoppableTextFile : public TextFile {
public:
    StoppableTextFile(std::unique_ptr<TextFile> file, const StoppableFileSystem& fs)
        : file_(std::move(file)), fs_(fs) {}
    std::size_t read(std::span<char> out) override {
        // Asking at each read lets a stop take effect partway through a file that is read in
        // several pieces.
        fs_.checkForStop();
        return file_->read(out);
    }
    void checkLocks(std::uint64_t offset, std::uint64_t length) override {
        file_->checkLocks(offset, length);
    }
    std::string_view pathAsWritten() const override { return file_->pathAsWritten(); }
    std::string_view hostPath() const override { return file_->hostPath(); }

private:
    std::unique_ptr<TextFile> file_;
    const StoppableFileSystem& fs_;
};

class StoppableRecordFile : public RecordFile {
public:
    StoppableRecordFile(std::unique_ptr<RecordFile> file, const StoppableFileSystem& fs)
        : file_(std::move(file)), fs_(fs) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        fs_.checkForStop();
        file_->read(offset, out);
    }
    void readAhead(std::span<const std::uint64_t> offsets, std::size_t length) override {
        file_->readAhead(offsets, length);
    }

private:
    std::unique_ptr<RecordFile> file_;
    const StoppableFileSystem& fs_;
};

}  // namespace

StoppableFileSystem::StoppableFileSystem(FileSystem& fs, StopQuery stopRequested)
    : fs_(fs), stopRequested_(std::move(stopRequested)) {}

void StoppableFileSystem::checkForStop() const {
    // An empty query means no stop can be asked for; testing it first matters because calling an
    // empty std::function throws.
    if (stopRequested_ && stopRequested_()) throw RebuildStopped{};
}

bool StoppableFileSystem::findOrdinaryFile(std::string_view path, std::string* whyNot) {
    checkForStop();
    return fs_.findOrdinaryFile(path, whyNot);
}

std::unique_ptr<TextFile> StoppableFileSystem::openTextFile(std::string_view path) {
    checkForStop();
    return std::make_unique<StoppableTextFile>(fs_.openTextFile(path), *this);
}

std::unique_ptr<RecordFile> StoppableFileSystem::openRecordFile(std::string_view path) {
    checkForStop();
    return std::make_unique<StoppableRecordFile>(fs_.openRecordFile(path), *this);
}

void StoppableFileSystem::replaceFiles(std::span<const FileContents> files) {
    // The question comes before the whole batch is handed on, so this class does not break off
    // between two files of one call.
    checkForStop();
    fs_.replaceFiles(files);
}

void StoppableFileSystem::replaceHostFiles(std::span<const FileContents> files) {
    checkForStop();
    fs_.replaceHostFiles(files);
}

void StoppableFileSystem::removeStaleTemporaries(std::span<const std::string> dosPaths,
                                                 std::span<const std::string> hostPaths) {
    checkForStop();
    fs_.removeStaleTemporaries(dosPaths, hostPaths);
}

void StoppableFileSystem::forgetListings() {
    // No stop is checked here: rebuildAllNodes calls this before its try block, where a
    // RebuildStopped would escape instead of setting report.stopped.
    fs_.forgetListings();
}

std::string StoppableFileSystem::hostPathOf(std::string_view path) {
    return fs_.hostPathOf(path);
}

}  // namespace nodalyx
