/*
 * Keeps files, directories and their flags in maps keyed by the normal form of a path, so that
 * locks, missing directories and failures at a chosen operation can be staged without a disk. Both
 * kinds of open end in openExisting, which counts the operation before it picks an error; the
 * handles then count their own reads on the same counter. Replacing and probing share one set of
 * checks. A handle refers to this object and to its map entry, so both must outlive it.
 */
#include "support/memory_file_system.h"

#include "base/ascii.h"

#include <algorithm>
#include <cstring>

#include "base/run_error.h"

namespace nodalyx {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Walks one step up: "D:\SF\X" gives "D:\SF", then "D:". The results "D:", "\" and "" are their
// own parents, so a loop over parents needs its own way to stop.
std::string parentOf(const std::string& normal) {
    std::size_t cut = normal.rfind('\\');
    if (cut == std::string::npos) {
        // "D:X" lives on the root of D:, "X" in the current directory.
        return normal.size() >= 2 && normal[1] == ':' ? normal.substr(0, 2) : "";
    }
    return cut == 0 ? "\\" : normal.substr(0, cut);
}

std::string describe(std::string_view what, std::string_view path) {
    return std::string(what) + " " + std::string(path) + " (in memory)";
}

[[noreturn]] void failLocked(std::string_view path) {
    throw RunError(errc::permissionDenied,
                   describe("reading", path) + ": another program has locked these bytes");
}

class MemoryTextFile : public TextFile {
public:
    MemoryTextFile(MemoryFileSystem& fs, const MemoryFileSystem::File& file, std::string path)
        : fs_(fs), bytes_(file.bytes), locks_(file), path_(std::move(path)) {}
    std::size_t read(std::span<char> out) override {
        fs_.countOperation("reading", path_);
        // pos_ moves by at most what is left, so the subtraction cannot wrap; at the end of the
        // bytes the result is 0.
        std::size_t n = std::min(out.size(), bytes_.size() - pos_);
        std::memcpy(out.data(), bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    void checkLocks(std::uint64_t offset, std::uint64_t length) override {
        // Tests the locks of the live file although the text is a copy, so a lock added after
        // opening still counts. read() itself does not look at locks.
        if (locks_.lockedOver(offset, length)) failLocked(path_);
    }
    std::string_view pathAsWritten() const override { return path_; }
    std::string_view hostPath() const override { return path_; }

private:
    MemoryFileSystem& fs_;
    std::string bytes_;                    // the contents as they were when opened
    const MemoryFileSystem::File& locks_;  // live: the locks as they are now
    std::string path_;
    std::size_t pos_ = 0;
};

class MemoryRecordFile : public RecordFile {
public:
    MemoryRecordFile(MemoryFileSystem& fs, const MemoryFileSystem::File& file, std::string path)
        : fs_(fs), file_(file), path_(std::move(path)) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        fs_.countOperation("reading", path_);
        // Zeros first, so a read that runs past the end leaves zeros there: 4 bytes left for a
        // span of 10 give 4 bytes and 6 zeros. A read starting at or after the end succeeds with
        // zeros alone.
        std::fill(out.begin(), out.end(), 0);
        const std::string& bytes = file_.bytes;
        if (offset >= bytes.size()) return;
        std::size_t n = std::min<std::uint64_t>(out.size(), bytes.size() - offset);
        // n is already cut to the bytes that exist, so a lock lying wholly past the end of the
        // file refuses nothing.
        if (file_.lockedOver(offset, n)) failLocked(path_);
        std::memcpy(out.data(), bytes.data() + offset, n);
    }

private:
    MemoryFileSystem& fs_;
    const MemoryFileSystem::File& file_;  // live: a record file sees writes made while open
    std::string path_;
};

}  // namespace

bool MemoryFileSystem::File::lockedOver(std::uint64_t offset, std::uint64_t length) const {
    return std::any_of(lockedBytes.begin(), lockedBytes.end(), [&](const auto& lock) {
        // Both ranges are half-open: a lock of {0, 315} refuses a read at 314 but not one at 315.
        // An empty read meets no lock.
        return length > 0 && offset < lock.first + lock.second && lock.first < offset + length;
    });
}

std::string MemoryFileSystem::normalise(std::string_view path) {
    std::string normal;
    for (char c : path) {
        if (isSeparator(c)) {
            if (normal.empty() || normal.back() != '\\') normal += '\\';
            continue;
        }
        normal += asciiUpper(c);
    }
    // "D:\" keeps its separator while "D:\SF\" loses it; the size test below keeps a lone "\".
    bool driveRoot = normal.size() == 3 && normal[1] == ':';
    if (normal.size() > 1 && normal.back() == '\\' && !driveRoot) normal.pop_back();
    return normal;
}

void MemoryFileSystem::addDirectory(std::string_view path) {
    // Stops at the first directory already present, whose parents were added along with it. A new
    // drive ends the loop too: "D:" is its own parent, so its second insertion fails.
    for (std::string dir = normalise(path); directories_.insert(dir).second; dir = parentOf(dir)) {
    }
}

MemoryFileSystem::File& MemoryFileSystem::addFile(std::string_view path, std::string bytes) {
    std::string normal = normalise(path);
    addDirectory(parentOf(normal));
    // An existing file keeps its flags and locks and gets new bytes only. The reference stays good
    // while other files are added, since map entries do not move.
    File& f = files_[normal];
    f.bytes = std::move(bytes);
    return f;
}

const MemoryFileSystem::File* MemoryFileSystem::file(std::string_view path) const {
    auto it = files_.find(normalise(path));
    return it == files_.end() ? nullptr : &it->second;
}

MemoryFileSystem::File* MemoryFileSystem::file(std::string_view path) {
    auto it = files_.find(normalise(path));
    return it == files_.end() ? nullptr : &it->second;
}

void MemoryFileSystem::failOperation(int operationNumber, int code) {
    // Stored as an absolute count: after 5 operations, 2 makes the 7th fail. The count then moves
    // past it, so the failure strikes once.
    failAt_ = operations_ + operationNumber;
    failCode_ = code;
}

void MemoryFileSystem::countOperation(std::string_view what, std::string_view path) {
    if (++operations_ == failAt_) {
        throw RunError(failCode_, describe(what, path) + ": injected failure");
    }
}

bool MemoryFileSystem::parentExists(const std::string& normal) const {
    return directories_.count(parentOf(normal)) > 0;
}

bool MemoryFileSystem::findOrdinaryFile(std::string_view path, std::string* whyNot) {
    const File* f = file(path);
    if (f != nullptr && !f->hidden) return true;
    // A hidden file is refused just as a missing one is, with only the reason differing; whyNot is
    // left alone on success.
    if (whyNot != nullptr) *whyNot = f != nullptr ? "the file is hidden" : "no such file";
    return false;
}

MemoryFileSystem::File& MemoryFileSystem::openExisting(std::string_view path,
                                                       std::string_view what) {
    // Counting comes first, so an injected failure wins over the errors below, and an open that
    // fails still uses up a number.
    countOperation(what, path);
    std::string normal = normalise(path);
    if (directories_.count(normal) > 0) {
        throw RunError(errc::pathFileAccessError, describe(what, path) + ": is a directory");
    }
    auto it = files_.find(normal);
    if (it == files_.end()) {
        if (!parentExists(normal)) {
            throw RunError(errc::pathNotFound, describe(what, path) + ": no such directory");
        }
        throw RunError(errc::fileNotFound, describe(what, path) + ": no such file");
    }
    if (it->second.locked) {
        throw RunError(errc::permissionDenied,
                       describe(what, path) + ": locked by another process");
    }
    return it->second;
}

std::unique_ptr<TextFile> MemoryFileSystem::openTextFile(std::string_view path) {
    File& f = openExisting(path, "opening");
    return std::make_unique<MemoryTextFile>(*this, f, std::string(path));
}

std::unique_ptr<RecordFile> MemoryFileSystem::openRecordFile(std::string_view path) {
    std::string normal = normalise(path);
    // Creates only where the name is free and its directory exists; otherwise openExisting throws
    // the fitting error. Creation precedes the counted open, so a failure injected there leaves
    // the new empty file in place.
    if (files_.count(normal) == 0 && directories_.count(normal) == 0 && parentExists(normal)) {
        probeCreation(path);
        files_[normal] = File{};
        created_.push_back(normal);
    }
    File& f = openExisting(path, "opening");
    return std::make_unique<MemoryRecordFile>(*this, f, std::string(path));
}

void MemoryFileSystem::refuseReplacing(std::string_view path) const {
    std::string normal = normalise(path);
    std::string what = describe("replacing", path);
    // The order of the tests decides which error is seen: a file both read-only and locked reports
    // read-only. The last test applies to existing files as well as new ones.
    if (directories_.count(normal) > 0) {
        throw RunError(errc::pathFileAccessError, what + ": a directory has its name");
    }
    if (!parentExists(normal)) throw RunError(errc::pathNotFound, what + ": no such directory");
    auto it = files_.find(normal);
    if (it != files_.end() && it->second.readOnly) {
        throw RunError(errc::pathFileAccessError, what + ": the file is read-only");
    }
    if (it != files_.end() && it->second.locked) {
        throw RunError(errc::permissionDenied, what + ": locked by another process");
    }
    if (readOnlyDirectories_.count(parentOf(normal)) > 0) {
        throw RunError(errc::pathFileAccessError, what + ": the directory takes no new file");
    }
}

void MemoryFileSystem::probeReplacement(std::string_view path, std::uint64_t) {
    // Counts no operation, so probing does not shift a failure set by failOperation.
    refuseReplacing(path);
}

void MemoryFileSystem::probeCreation(std::string_view path) {
    std::string normal = normalise(path);
    // A file that already exists passes, as nothing would be created. A missing parent directory
    // is not reported here.
    if (files_.count(normal) > 0 || readOnlyDirectories_.count(parentOf(normal)) == 0) return;
    throw RunError(errc::pathFileAccessError,
                   describe("creating", path) + ": the directory takes no new file");
}

void MemoryFileSystem::replaceFiles(std::span<const FileContents> files) {
    // Every target is counted and checked before the first is written, so a refusal of the third
    // leaves the first two unchanged.
    for (const FileContents& target : files) {
        countOperation("replacing", target.path);
        refuseReplacing(target.path);
    }
    for (const FileContents& target : files)
        files_[normalise(target.path)].bytes = target.bytes;
}

void MemoryFileSystem::replaceHostFiles(std::span<const FileContents> files) {
    for (const FileContents& target : files)
        countOperation("replacing", target.path);
    for (const FileContents& target : files)
        hostFiles_[target.path] = target.bytes;
}

const std::string* MemoryFileSystem::hostFile(const std::string& path) const {
    auto it = hostFiles_.find(path);
    return it == hostFiles_.end() ? nullptr : &it->second;
}

std::string MemoryFileSystem::unmappedDriveVariable(std::string_view path) {
    bool drive = path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0]);
    if (!drive || unmappedDrives_.count(asciiUpper(path[0])) == 0) return {};
    return std::string("NODALYX_DRIVE_") + asciiUpper(path[0]);
}

HostPlace MemoryFileSystem::placeOf(std::string_view hostPath) {
    auto identity = [&](const std::string& normal) {
        // emplace keeps the number of a path seen before; a new one gets the size plus one,
        // starting at 1. Entries are not erased, so no number is given twice, and a path keeps its
        // number even if its file is removed.
        return FileIdentity{0, identities_.emplace(normal, identities_.size() + 1).first->second};
    };
    HostPlace place;
    std::string normal = normalise(hostPath);
    // The colon counts as a cut too, so "D:X" has the name "X". The name keeps the case it was
    // written in, and a path ending in a separator has none and so gets no folder.
    std::size_t cut = hostPath.find_last_of("\\/:");
    place.name = std::string(cut == std::string_view::npos ? hostPath : hostPath.substr(cut + 1));
    if (files_.count(normal) > 0 || directories_.count(normal) > 0) place.file = identity(normal);
    if (!place.name.empty() && directories_.count(parentOf(normal)) > 0) {
        place.folder = identity(parentOf(normal));
    }
    return place;
}

std::vector<std::string> MemoryFileSystem::caseVariants(std::string_view path) {
    // Names are kept without regard to case, so a file has one name: its last one, as kept.
    std::string normal = normalise(path);
    if (files_.count(normal) == 0) return {};
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole path is
    // taken.
    return {normal.substr(normal.find_last_of('\\') + 1)};
}

}  // namespace nodalyx
