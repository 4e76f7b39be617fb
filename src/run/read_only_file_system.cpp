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

/// Runs `call`; a RunError it throws is noted as the failure of `path` on the way out.
template <typename Call>
auto noted(ReadOnlyFileSystem& view, std::string_view path, Call call) {
    try {
        return call();
    } catch (const RunError&) {
        view.noteFailure(path);
        throw;
    }
}

/// A text file of the board whose failed reads and lock questions the view notes.
class NotedTextFile : public TextFile {
public:
    NotedTextFile(ReadOnlyFileSystem& view, std::unique_ptr<TextFile> file)
        : view_(view), file_(std::move(file)), path_(file_->pathAsWritten()) {}
    std::size_t read(std::span<char> out) override {
        return noted(view_, path_, [&] { return file_->read(out); });
    }
    void checkLocks(std::uint64_t offset, std::uint64_t length) override {
        noted(view_, path_, [&] { file_->checkLocks(offset, length); });
    }
    std::string_view pathAsWritten() const override { return file_->pathAsWritten(); }
    std::string_view hostPath() const override { return file_->hostPath(); }

private:
    ReadOnlyFileSystem& view_;
    std::unique_ptr<TextFile> file_;
    std::string path_;
};

/// A record file of the board whose failed reads the view notes.
class NotedRecordFile : public RecordFile {
public:
    NotedRecordFile(ReadOnlyFileSystem& view, std::unique_ptr<RecordFile> file, std::string path)
        : view_(view), file_(std::move(file)), path_(std::move(path)) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        noted(view_, path_, [&] { file_->read(offset, out); });
    }
    void readAhead(std::span<const std::uint64_t> offsets, std::size_t length) override {
        file_->readAhead(offsets, length);
    }

private:
    ReadOnlyFileSystem& view_;
    std::unique_ptr<RecordFile> file_;
    std::string path_;
};

}  // namespace

std::unique_ptr<TextFile> ReadOnlyFileSystem::openTextFile(std::string_view path) {
    return std::make_unique<NotedTextFile>(
        *this, noted(*this, path, [&] { return board_.openTextFile(path); }));
}

std::unique_ptr<RecordFile> ReadOnlyFileSystem::openRecordFile(std::string_view path) {
    return noted(*this, path, [&]() -> std::unique_ptr<RecordFile> {
        // Opened as text first: that finds an existing file without ever creating one, and
        // fails as a run would for a missing directory (76), a refusal (75) or another
        // program's hold.
        try {
            board_.openTextFile(path);
        } catch (const RunError& error) {
            if (error.code() != errc::fileNotFound) throw;
            if (probe_ != nullptr) probe_->probeCreation(path);
            return std::make_unique<EmptyRecordFile>();
        }
        return std::make_unique<NotedRecordFile>(*this, board_.openRecordFile(path),
                                                 std::string(path));
    });
}

void ReadOnlyFileSystem::keep(std::span<const FileContents> files) {
    for (const FileContents& file : files) {
        auto same = [&](const FileContents& k) { return k.path == file.path; };
        kept_.erase(std::remove_if(kept_.begin(), kept_.end(), same), kept_.end());
        kept_.push_back(file);
    }
}

void ReadOnlyFileSystem::replaceFiles(std::span<const FileContents> files) {
    // In the order a replacement prepares them: the first that cannot be replaced fails it.
    for (const FileContents& file : files) {
        if (probe_ == nullptr) break;
        noted(*this, file.path, [&] { probe_->probeReplacement(file.path, file.bytes.size()); });
    }
    keep(files);
}

void ReadOnlyFileSystem::replaceHostFiles(std::span<const FileContents> files) {
    keep(files);
}

}  // namespace nodalyx
