#include "host/file_system_windows.h"
#include "host/file_system.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "host/host_errors_windows.h"

namespace nodalyx {

namespace {

/// Reads `out.size()` bytes at `offset`; returns how many there were before the end.
std::size_t readAt(HANDLE h, std::uint64_t offset, char* out, std::size_t size,
                   std::string_view path) {
    std::size_t got = 0;
    while (got < size) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((offset + got) & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        DWORD n = 0;
        if (!ReadFile(h, out + got, static_cast<DWORD>(size - got), &n, &at)) {
            DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            fail(error, "reading", path);
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

class WindowsTextFile : public TextFile {
public:
    WindowsTextFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
    std::size_t read(std::span<char> out) override {
        std::size_t n = readAt(h_.get(), offset_, out.data(), out.size(), path_);
        offset_ += n;
        return n;
    }
    // Windows locks are enforced by the system: a read over locked bytes already failed.
    void checkLocks(std::uint64_t, std::uint64_t) override {}
    // The system opens the path as written.
    std::string_view pathAsWritten() const override { return path_; }
    std::string_view hostPath() const override { return path_; }

private:
    OwnedHandle h_;
    std::string path_;
    std::uint64_t offset_ = 0;
};

class WindowsRecordFile : public RecordFile {
public:
    WindowsRecordFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        std::size_t n =
            readAt(h_.get(), offset, reinterpret_cast<char*>(out.data()), out.size(), path_);
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0);
    }

private:
    OwnedHandle h_;
    std::string path_;
};

void writeAll(HANDLE h, const std::string& bytes, std::string_view path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr)) {
            fail(GetLastError(), "writing", path);
        }
        done += n;
    }
}

/// The temporary file beside a file being replaced, open: removed when dropped, unless it
/// was put in place.
class Temporary {
public:
    explicit Temporary(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Temporary(Temporary&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Temporary& operator=(Temporary&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    ~Temporary() {
        if (h_ == INVALID_HANDLE_VALUE) return;
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(h_, FileDispositionInfo, &gone, sizeof gone);
        CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    /// It is in place now: it stays.
    void keep() {
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

/// A file being replaced: the walk that reached it, its handles held until the new file is in
/// place; the file that was there as judged; the temporary file beside it.
struct Replacement {
    const FileContents* file = nullptr;
    Walked walked;
    std::wstring name;  ///< the name the new file takes in the folder
    bool existed = false;
    HandleFacts judged;  ///< the file that was there
    Temporary temporary;
};

/// The name a file has in its folder, as the system keeps it: the long name in its own case,
/// whatever spelling found it. Empty when it cannot be read.
std::wstring ownNameOf(HANDLE h) {
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    if (!GetFileInformationByHandleEx(h, FileNameInfo, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
        return {};
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    std::wstring_view path(info->FileName, info->FileNameLength / sizeof(wchar_t));
    std::size_t cut = path.find_last_of(L'\\');
    return std::wstring(cut == std::wstring_view::npos ? path : path.substr(cut + 1));
}

/// Throws as creating a file in the folder held would: the folder opened again for adding a
/// file, which the system refuses on a read-only volume or where this user may not add one.
void probeFolder(HandleId folder, std::string_view what, std::string_view path) {
    DWORD error = 0;
    OwnedHandle h(openInFolder(handleOf(folder), L"", FILE_ADD_FILE, shareEverything, FILE_OPEN,
                               FILE_DIRECTORY_FILE, error));
    if (h.get() == INVALID_HANDLE_VALUE) fail(error, what, path);
}

}  // namespace

void WindowsFileSystem::probeReplacement(std::string_view path) {
    Walked w = walk_.walk(path, OpenFor::looking, "writing");
    auto refused = [&](const char* reason) {
        refuse(errc::pathFileAccessError, "writing", path, reason);
    };
    if (w.folder == 0) refused("not a file");
    if (w.exists()) {
        if (w.facts.folder) refused("a directory has the file's name");
        if (w.facts.readOnly) refused("the file is read-only");
        // As the rewrite in place opens it; closed without a write, it is left as it was.
        DWORD error = 0;
        OwnedHandle h(openInFolder(handleOf(w.folder), w.name, GENERIC_WRITE, shareEverything,
                                   FILE_OPEN, FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE,
                                   error));
        if (h.get() == INVALID_HANDLE_VALUE) fail(error, "writing", path);
    }
    probeFolder(w.folder, "writing", path);
}

void WindowsFileSystem::probeCreation(std::string_view path) {
    Walked w = walk_.walk(path, OpenFor::looking, "opening");
    if (w.exists() || w.folder == 0) return;
    probeFolder(w.folder, "creating", path);
}

bool WindowsFileSystem::findOrdinaryFile(std::string_view path, std::string* whyNot) {
    auto notFound = [&](std::string reason) {
        if (whyNot != nullptr) *whyNot = std::move(reason);
        return false;
    };
    Walked found;
    try {
        found = walk_.walk(path, OpenFor::looking, "looking for");
    } catch (const RunError& error) {
        // A refused link: the file is there to be opened, and the open says why it cannot be.
        if (error.code() == errc::permissionDenied) return true;
        return notFound(std::string(error.detail()));
    }
    std::string why;
    DWORD listed = 0;
    if (!found.exists()) {
        why = reasonOf(ERROR_FILE_NOT_FOUND);
    } else if (found.facts.folder) {
        why = "a directory";
    } else if (found.facts.hidden || found.facts.system ||
               (listedAttributes(handleOf(found.folder), found.name, listed) &&
                (listed & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)) {
        // The search for a file is a directory search on DOS: what its listing hides, the
        // search does not find either.
        why = "a hidden or system file";
    } else {
        return true;
    }
    return notFound("looking for " + std::string(path) + ": " + why);
}

HANDLE WindowsFileSystem::openForReading(std::string_view path, bool createMissing) {
    for (int attempt = 0;; ++attempt) {
        Walked found = walk_.walk(path, OpenFor::reading, "opening");
        if (found.exists()) {
            // Only a link, or a path that is a start alone, leads to a folder here: a name
            // opened for reading is never one.
            if (found.facts.folder) refuse(errc::pathFileAccessError, "opening", path, "a folder");
            return handleOf(found.takeObject());
        }
        if (!createMissing || found.folder == 0) fail(ERROR_FILE_NOT_FOUND, "opening", path);
        DWORD error = 0;
        HANDLE h = openInFolder(handleOf(found.folder), found.name, GENERIC_READ, shareEverything,
                                FILE_CREATE, FILE_NON_DIRECTORY_FILE, error);
        if (h != INVALID_HANDLE_VALUE) return h;
        // Made by another program meanwhile: what is there now is opened as any file is.
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt == 0) {
            continue;
        }
        fail(error, "opening", path);
    }
}

std::unique_ptr<TextFile> WindowsFileSystem::openTextFile(std::string_view path) {
    return std::make_unique<WindowsTextFile>(openForReading(path, false), std::string(path));
}

std::unique_ptr<RecordFile> WindowsFileSystem::openRecordFile(std::string_view path) {
    return std::make_unique<WindowsRecordFile>(openForReading(path, true), std::string(path));
}

namespace {

/// Finds the file to replace by the link rule and judges it by its handle (a trusted link in
/// place of the file leads to the folder and name where it is replaced); then writes the new
/// contents to a temporary file in that same folder, by the folder's handle.
Replacement prepare(WindowsWalk& walk, const FileContents& file) {
    Replacement r;
    r.file = &file;
    r.walked = walk.walk(file.path, OpenFor::looking, "writing");
    Walked& w = r.walked;
    auto refused = [&](const char* reason) {
        refuse(errc::pathFileAccessError, "writing", file.path, reason);
    };
    if (w.folder == 0) refused("not a file");
    r.name = w.name;
    if (w.exists()) {
        if (w.facts.folder) refused("a directory has the file's name");
        if (w.facts.readOnly) refused("the file is read-only");
        r.existed = true;
        r.judged = w.facts;
        std::wstring own = ownNameOf(handleOf(w.object));
        if (!own.empty()) r.name = std::move(own);
        // The system replaces no file that is open, this program's own handle included.
        CloseHandle(handleOf(w.takeObject()));
    }
    static unsigned counter = 0;
    std::string name =
        ".nodalyx-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    DWORD error = 0;
    r.temporary = Temporary(openInFolder(handleOf(w.folder), std::wstring(name.begin(), name.end()),
                                         GENERIC_WRITE | DELETE, shareEverything, FILE_CREATE,
                                         FILE_NON_DIRECTORY_FILE, error));
    if (r.temporary.get() == INVALID_HANDLE_VALUE) fail(error, "writing", file.path);
    writeAll(r.temporary.get(), file.bytes, file.path);
    return r;
}

/// When another program holds the file open so that it cannot be replaced, the BBS's own way
/// is taken: the file is rewritten in place, shared; but only while it is the file judged.
void rewriteInPlace(PathHandles& handles, const Replacement& r) {
    const std::string& path = r.file->path;
    DWORD error = 0;
    OwnedHandle h(openInFolder(handleOf(r.walked.folder), r.name,
                               GENERIC_WRITE | FILE_READ_ATTRIBUTES, shareEverything, FILE_OPEN,
                               FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE, error));
    if (h.get() == INVALID_HANDLE_VALUE) fail(error, "writing", path);
    HandleFacts now;
    if (std::uint32_t failure = handles.factsOf(reinterpret_cast<HandleId>(h.get()), now)) {
        fail(failure, "writing", path);
    }
    if (now.link || !now.sameFile(r.judged)) {
        refuse(errc::permissionDenied, "writing", path,
               "another file took the place of the one checked");
    }
    writeAll(h.get(), r.file->bytes, path);
    if (!SetEndOfFile(h.get())) fail(GetLastError(), "writing", path);
}

/// The rename replaces the name in the folder held, whatever stands there by now: it never
/// writes through a link or into another file, so it needs no judging of its own.
void putInPlace(PathHandles& handles, Replacement& r) {
    DWORD error = renameInto(r.temporary.get(), handleOf(r.walked.folder), r.name);
    if (error == 0) {
        r.temporary.keep();
        return;
    }
    if (!r.existed || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
        fail(error, "replacing", r.file->path);
    }
    rewriteInPlace(handles, r);
}

}  // namespace

void WindowsFileSystem::replaceFiles(std::span<const FileContents> files) {
    // Every temporary file not put in place is removed as `ready` goes, thrown or not.
    std::vector<Replacement> ready;
    ready.reserve(files.size());
    for (const FileContents& file : files)
        ready.push_back(prepare(walk_, file));
    for (Replacement& r : ready)
        putInPlace(handles_, r);
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<WindowsFileSystem>();
}

}  // namespace nodalyx
