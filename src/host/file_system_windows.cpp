#include "host/file_system_windows.h"
#include "host/file_system.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "host/oem_text_windows.h"
#include "host/reparse_points_windows.h"

namespace nodalyx {

namespace {

/// Paths in configuration files are in the OEM code page, as DOS wrote them.
std::wstring wide(std::string_view text) {
    return wideFromOem(text);
}

std::string reasonOf(DWORD error) {
    char* text = nullptr;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = n > 0 ? std::string(text, n) : "system error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

int codeForError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return errc::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return errc::pathNotFound;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return errc::permissionDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return errc::diskFull;
        case ERROR_TOO_MANY_OPEN_FILES:
            return errc::tooManyFiles;
        default:
            return errc::pathFileAccessError;
    }
}

[[noreturn]] void fail(DWORD error, std::string_view what, std::string_view path) {
    throw RunError(codeForError(error),
                   std::string(what) + " " + std::string(path) + ": " + reasonOf(error));
}

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Owns a file handle and closes it.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

HANDLE openShared(std::string_view path, DWORD access, DWORD disposition, std::string_view what) {
    HANDLE h = CreateFileW(wide(path).c_str(), access, shareEverything, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail(GetLastError(), what, path);
    return h;
}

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
    Handle h_;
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
    Handle h_;
    std::string path_;
};

std::string directoryOf(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return path.size() >= 2 && path[1] == ':' ? std::string(path.substr(0, 2)) : "";
    return std::string(path.substr(0, cut + 1));
}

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

/// A file being replaced: the temporary file beside it holding its new contents.
struct Replacement {
    const FileContents* file;
    std::wstring temporary;
};

/// Refuses what a rewrite in place would refuse too: a directory, a read-only file.
void checkTarget(const FileContents& file) {
    DWORD attributes = GetFileAttributesW(wide(file.path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw RunError(errc::pathFileAccessError,
                       "writing " + file.path + ": a directory has the file's name");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        throw RunError(errc::pathFileAccessError,
                       "writing " + file.path + ": the file is read-only");
    }
}

std::wstring writeTemporary(const FileContents& file) {
    static unsigned counter = 0;
    std::string name = directoryOf(file.path) + ".nodalyx-" +
                       std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    Handle h(openShared(name, GENERIC_WRITE, CREATE_NEW, "writing"));
    writeAll(h.get(), file.bytes, file.path);
    return wide(name);
}

/// When another program holds the target open so that it cannot be replaced, the BBS's own
/// way is taken: the file is rewritten in place, shared.
void rewriteInPlace(const FileContents& file) {
    Handle h(openShared(file.path, GENERIC_WRITE, OPEN_EXISTING, "writing"));
    writeAll(h.get(), file.bytes, file.path);
    if (!SetEndOfFile(h.get())) fail(GetLastError(), "writing", file.path);
}

void putInPlace(Replacement& r) {
    if (MoveFileExW(r.temporary.c_str(), wide(r.file->path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        r.temporary.clear();
        return;
    }
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
        fail(error, "replacing", r.file->path);
    rewriteInPlace(*r.file);
}

/// Throws as creating a file in `directory` (a path ending in a separator, or empty for the
/// working directory) would: the folder opened for adding a file, which the system refuses
/// on a read-only volume or where this user may not add one.
void probeFolder(const std::string& directory, std::string_view what, std::string_view path) {
    const std::string folder = directory.empty() ? "." : directory;
    HANDLE h = CreateFileW(wide(folder).c_str(), FILE_ADD_FILE, shareEverything, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail(GetLastError(), what, path);
    CloseHandle(h);
}

}  // namespace

void WindowsFileSystem::probeReplacement(std::string_view path) {
    checkReparsePoints(path, "writing");
    const FileContents file{whereLinkLeads(path), {}};
    checkTarget(file);
    if (GetFileAttributesW(wide(file.path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        // As the rewrite in place opens it; closed without a write, it is left as it was.
        Handle h(openShared(file.path, GENERIC_WRITE, OPEN_EXISTING, "writing"));
    }
    probeFolder(directoryOf(file.path), "writing", file.path);
}

void WindowsFileSystem::probeCreation(std::string_view path) {
    checkReparsePoints(path, "opening");
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return;
    probeFolder(directoryOf(path), "creating", path);
}

bool WindowsFileSystem::findOrdinaryFile(std::string_view path, std::string* whyNot) {
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    std::string why;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        why = reasonOf(GetLastError());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = "a directory";
    } else if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
        why = "a hidden or system file";
    } else {
        return true;
    }
    if (whyNot != nullptr) *whyNot = "looking for " + std::string(path) + ": " + why;
    return false;
}

std::unique_ptr<TextFile> WindowsFileSystem::openTextFile(std::string_view path) {
    checkReparsePoints(path, "opening");
    HANDLE h = openShared(path, GENERIC_READ, OPEN_EXISTING, "opening");
    return std::make_unique<WindowsTextFile>(h, std::string(path));
}

std::unique_ptr<RecordFile> WindowsFileSystem::openRecordFile(std::string_view path) {
    checkReparsePoints(path, "opening");
    HANDLE h = openShared(path, GENERIC_READ, OPEN_ALWAYS, "opening");
    return std::make_unique<WindowsRecordFile>(h, std::string(path));
}

void WindowsFileSystem::replaceFiles(std::span<const FileContents> given) {
    // A trusted link in place of a file is replaced where it leads.
    std::vector<FileContents> files;
    for (const FileContents& file : given) {
        checkReparsePoints(file.path, "writing");
        files.push_back({whereLinkLeads(file.path), file.bytes});
    }
    std::vector<Replacement> ready;
    try {
        for (const FileContents& file : files) {
            checkTarget(file);
            ready.push_back({&file, writeTemporary(file)});
        }
        for (Replacement& r : ready)
            putInPlace(r);
    } catch (...) {
        for (const Replacement& r : ready) {
            if (!r.temporary.empty()) DeleteFileW(r.temporary.c_str());
        }
        throw;
    }
    for (const Replacement& r : ready) {
        if (!r.temporary.empty()) DeleteFileW(r.temporary.c_str());
    }
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<WindowsFileSystem>();
}

}  // namespace nodalyx
