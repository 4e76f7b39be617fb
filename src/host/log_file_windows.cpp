/*
 * Appends lines to a log file held open, and bounds its growth by moving a full file aside to one
 * ".1" copy and starting afresh. A running byte count, read from the file at each open and raised
 * by each successful write, decides when that happens. Opening through the constructor or reopen
 * throws on failure, while a failure during a write or a roll is not reported to the caller.
 */
#include <windows.h>

#include "base/line_text.h"
#include "base/run_error.h"
#include "host/log_file.h"
#include "host/oem_text_windows.h"

namespace nodalyx {

namespace {

class WindowsLogFile : public LogFile {
public:
    WindowsLogFile(const std::string& path, std::uint64_t limit)
        : path_(wideFromOem(path)), oemPath_(path), limit_(limit) {
        openOrThrow();
    }
    ~WindowsLogFile() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    void write(std::string_view line) override {
        std::string bytes = lineText(line) + "\r\n";
        // With a limit of 1000, 990 bytes held and 12 to add, 1002 is too many, so the roll comes
        // before the write. An empty file does not roll, so a line longer than the limit still
        // goes in.
        if (size_ > 0 && size_ + bytes.size() > limit_) rollOver();
        if (h_ == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        if (WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            size_ += written;
        }
    }

    void reopen() override { openOrThrow(); }

private:
    void openOrThrow() {
        if (!open(OPEN_ALWAYS)) {
            throw RunError(
                errc::pathFileAccessError,
                "opening the log " + oemPath_ + ": system error " + std::to_string(GetLastError()));
        }
    }
    /// Appends only; others may read it (a sysop's editor) while it is written. The file open
    /// before is closed once the new one is open.
    bool open(DWORD disposition) {
        HANDLE h = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = h;
        LARGE_INTEGER size{};
        // Counting what the file already holds makes lines from earlier runs count towards the
        // limit.
        size_ = GetFileSizeEx(h_, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
        return true;
    }
    void rollOver() {
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        MoveFileExW(path_.c_str(), (path_ + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
        open(CREATE_ALWAYS);
    }

    std::wstring path_;
    std::string oemPath_;  ///< as given, for the diagnostic
    std::uint64_t limit_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<LogFile> openLogFile(const std::string& hostPath, std::uint64_t limit) {
    return std::make_unique<WindowsLogFile>(hostPath, limit);
}

}  // namespace nodalyx
