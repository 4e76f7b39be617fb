// Change watching on Windows: ReadDirectoryChangesW on each watched folder, polling for a
// folder that cannot be watched (or for all with --poll), and the stop that Ctrl-C,
// Ctrl-Break, closing the console and the service manager ask for.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/change_watching.h"
#include "host/change_watching_windows.h"
#include "host/file_look.h"
#include "host/oem_text_windows.h"

namespace nodalyx {

namespace {

// ---- the stop -------------------------------------------------------------------------------

HANDLE stopEvent() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

std::atomic<bool> sessionEventsLeftToService{false};

/// Runs on a thread of its own. Ctrl-C and Ctrl-Break only ask; for a closing console, a log-off
/// or a shut-down the system ends the process as soon as this returns, so it waits instead and
/// the process ends when the watcher has finished its rebuild and main returns (status 0).
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            SetEvent(stopEvent());
            return TRUE;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (sessionEventsLeftToService) return TRUE;  // not ours: the service manager's
            [[fallthrough]];
        case CTRL_CLOSE_EVENT:
            SetEvent(stopEvent());
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

void answerConsoleEvents() {
    static bool installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    (void)installed;
}

bool stopAsked() {
    return WaitForSingleObject(stopEvent(), 0) == WAIT_OBJECT_0;
}

// ---- names ----------------------------------------------------------------------------------

bool sameName(const std::wstring& a, const wchar_t* b, std::size_t bLength) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b, static_cast<int>(bLength),
                                TRUE) == CSTR_EQUAL;
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    return sameName(a, b.data(), b.size());
}

/// A host path split into its folder (as CreateFileW takes it) and its last name.
struct SplitPath {
    std::wstring folder;
    std::wstring name;
};

SplitPath splitPath(const std::wstring& path) {
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        if (path.size() >= 2 && path[1] == L':') return {path.substr(0, 2), path.substr(2)};
        return {L".", path};
    }
    bool root = cut == 0 || (cut == 2 && path[1] == L':') || path.compare(0, 2, L"\\\\") == 0;
    std::wstring folder = path.substr(0, root && cut < 3 ? cut + 1 : cut);
    return {folder, path.substr(cut + 1)};
}

/// The last name of a path the system returns.
std::wstring lastName(const std::wstring& path) {
    std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

/// The names a file may be reported by: as written, and its long and short (8.3) names, since
/// a folder's notices may use either.
std::vector<std::wstring> namesOf(const std::wstring& path, const std::wstring& written) {
    std::vector<std::wstring> names{written};
    wchar_t buffer[MAX_PATH * 2];
    for (auto convert : {GetLongPathNameW, GetShortPathNameW}) {
        DWORD n = convert(path.c_str(), buffer, static_cast<DWORD>(std::size(buffer)));
        if (n == 0 || n >= std::size(buffer)) continue;
        std::wstring name = lastName(std::wstring(buffer, n));
        if (!name.empty() && !sameName(name, written)) names.push_back(name);
    }
    return names;
}

// ---- a file's stamp and content, for polling ------------------------------------------------

/// Whether the file is there, its last write time, size and identity (a file replaced by rename
/// is another file, even with the same time and size). Asks only for attributes and shares
/// everything, so that the BBS's own opens never fail because of it.
FileStamp stampOf(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known) return {};
    auto joined = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    // FILETIME counts 100 ns from 1601; 11644473600 s lie between 1601 and 1970.
    auto ticks = static_cast<std::int64_t>(
        joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) &
        0x7FFFFFFFFFFFFFFFULL);
    return {true, nanosecondsOf(ticks - 116444736000000000LL, 100),
            joined(info.nFileSizeHigh, info.nFileSizeLow), info.dwVolumeSerialNumber,
            joined(info.nFileIndexHigh, info.nFileIndexLow)};
}

/// The digest of the file's content read to its end, shared as stampOf shares; nothing when it
/// cannot be read whole (bytes another program has locked, say).
std::optional<std::uint64_t> contentDigest(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    ContentDigest digest;
    std::optional<std::uint64_t> result;
    std::vector<unsigned char> buffer(65536);
    std::uint64_t total = 0;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) break;
            if (n == 0) {
                result = digest.value();
                break;
            }
            total += n;
            if (total > largestReadFile) break;
            digest.add({buffer.data(), n});
        }
    }
    CloseHandle(h);
    return result;
}

Nanoseconds hostTime() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// A look at the file, with its content where the rules of file_look.h call for it.
FileLook lookAt(const std::wstring& path, const FileLook& last) {
    FileLook look;
    look.lookedAt = hostTime();
    look.stamp = stampOf(path);
    if (readsContent(last, look.stamp, look.lookedAt, false)) look.digest = contentDigest(path);
    return look;
}

// ---- the watcher ----------------------------------------------------------------------------

using Event = ChangeWatcher::Event;

Event stronger(Event a, Event b) {
    auto rank = [](Event e) { return e == Event::completed ? 2 : e == Event::inProgress ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

struct WatchedFile {
    std::string given;  ///< the host path as given to watch()
    std::wstring path;
    std::vector<std::wstring> names;
    FileLook look;
};

class WindowsWatcher;

/// One watched folder: its files, and while the system tells of its changes, the handle and
/// the notice being waited for. The OVERLAPPED comes first so that the completion routine finds
/// the folder from it.
struct Folder {
    OVERLAPPED overlapped{};
    WindowsWatcher* owner = nullptr;
    std::wstring path;
    std::vector<WatchedFile> files;
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileStamp identity;    ///< the folder the handle is open on
    bool waiting = false;  ///< a ReadDirectoryChangesW is outstanding
    alignas(DWORD) unsigned char notices[16384];

    bool notifying() const { return handle != INVALID_HANDLE_VALUE; }
};

constexpr DWORD noticesWanted =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

class WindowsWatcher : public ChangeWatcher {
public:
    WindowsWatcher(bool notify, std::chrono::milliseconds interval, WatchNotice notice,
                   WatchFaults faults)
        : notify_(notify),
          interval_(interval),
          notice_(std::move(notice)),
          faults_(std::move(faults)) {
        answerConsoleEvents();
    }
    ~WindowsWatcher() override { forgetFolders(); }

    void watch(const std::vector<std::string>& hostFiles) override {
        forgetFolders();
        for (const std::string& file : hostFiles) {
            std::wstring path = wideFromOem(file);
            SplitPath split = splitPath(path);
            Folder& folder = folderNamed(split.folder);
            folder.files.push_back({file, path, namesOf(path, split.name), lookAt(path, {})});
        }
        for (auto& folder : folders_) {
            if (notify_) startNotices(*folder);
        }
        nextPoll_ = std::chrono::steady_clock::now() + interval_;
    }

    Event wait(std::chrono::milliseconds timeout) override {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (stopAsked()) return Event::stop;
            if (pending_ != Event::timeout) {
                changed_ = std::exchange(firstChanged_, std::string());
                return std::exchange(pending_, Event::timeout);
            }
            auto now = std::chrono::steady_clock::now();
            // Every second, or every --poll interval: polled files compared, watched folders
            // checked to be still where they were.
            bool polling = notify_ || anyPolled();
            if (polling && now >= nextPoll_) {
                checkFolders();
                pollFolders();
                nextPoll_ = now + interval_;
                continue;
            }
            if (now >= deadline) return Event::timeout;
            auto until = polling ? std::min(deadline, nextPoll_) : deadline;
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            // Alertable: the folders' completion routines run inside this wait.
            WaitForSingleObjectEx(stopEvent(), static_cast<DWORD>(std::min<long long>(ms, 60000)),
                                  TRUE);
        }
    }

    std::string changedFile() const override { return changed_; }
    std::string method() const override {
        if (!notify_) return "polling every " + std::to_string(interval_.count()) + " ms";
        return "ReadDirectoryChangesW";
    }
    bool stopRequested() override { return stopAsked(); }

    /// A folder's notices: the names it reports, or that it lost some (then any file may have
    /// changed).
    void noticesArrived(Folder& folder, DWORD error, DWORD bytes) {
        folder.waiting = false;
        if (error == ERROR_OPERATION_ABORTED) return;  // being closed
        if (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR) {
            // The folder went away or can no longer be watched: poll it from now on.
            note(Event::completed, "");
            stopNotices(folder);
            return;
        }
        if (error == ERROR_NOTIFY_ENUM_DIR || bytes == 0) {
            note(Event::completed, "");  // more changes than the buffer held
        } else {
            noteNotices(folder, bytes);
        }
        if (!askForNotices(folder)) {
            note(Event::completed, "");
            stopNotices(folder);
        }
    }

private:
    Folder& folderNamed(const std::wstring& path) {
        for (auto& folder : folders_) {
            if (sameName(folder->path, path)) return *folder;
        }
        folders_.push_back(std::make_unique<Folder>());
        folders_.back()->owner = this;
        folders_.back()->path = path;
        return *folders_.back();
    }

    void note(Event event, const std::string& file) {
        if (firstChanged_.empty()) firstChanged_ = file;
        pending_ = stronger(pending_, event);
    }

    void noteNotices(const Folder& folder, DWORD bytes) {
        const unsigned char* p = folder.notices;
        const unsigned char* end = folder.notices + std::min<DWORD>(bytes, sizeof folder.notices);
        while (p + sizeof(FILE_NOTIFY_INFORMATION) <= end) {
            const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(p);
            std::size_t length = notice->FileNameLength / sizeof(wchar_t);
            if (const WatchedFile* file = watched(folder, notice->FileName, length)) {
                // Windows tells of no close after writing: a file written in place is waited
                // on until it has been quiet for the settle time.
                note(notice->Action == FILE_ACTION_MODIFIED ? Event::inProgress : Event::completed,
                     file->given);
            }
            if (notice->NextEntryOffset == 0) break;
            p += notice->NextEntryOffset;
        }
    }

    static const WatchedFile* watched(const Folder& folder, const wchar_t* name,
                                      std::size_t length) {
        for (const WatchedFile& file : folder.files) {
            for (const std::wstring& known : file.names) {
                if (sameName(known, name, length)) return &file;
            }
        }
        return nullptr;
    }

    static void CALLBACK delivered(DWORD error, DWORD bytes, OVERLAPPED* overlapped) {
        auto* folder = reinterpret_cast<Folder*>(overlapped);
        folder->owner->noticesArrived(*folder, error, bytes);
    }

    bool askForNotices(Folder& folder) {
        folder.overlapped = OVERLAPPED{};
        if (faults_ && faults_("ReadDirectoryChangesW") != 0) {
            SetLastError(ERROR_INVALID_FUNCTION);
            return false;
        }
        if (!ReadDirectoryChangesW(folder.handle, folder.notices, sizeof folder.notices, FALSE,
                                   noticesWanted, nullptr, &folder.overlapped, delivered)) {
            return false;
        }
        folder.waiting = true;
        return true;
    }

    /// Opens the folder and asks for its notices; false (and the folder is polled) when it
    /// cannot be watched: missing, or a file system that gives no notices. Said once, unless
    /// the folder is just not there (yet).
    bool startNotices(Folder& folder) {
        folder.handle =
            CreateFileW(folder.path.c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (folder.handle == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                tellOnce(folder, "CreateFileW", error);
            }
            return false;
        }
        if (askForNotices(folder)) {
            folder.identity = stampOf(folder.path);
            return true;
        }
        tellOnce(folder, "ReadDirectoryChangesW", GetLastError());
        CloseHandle(folder.handle);
        folder.handle = INVALID_HANDLE_VALUE;
        return false;
    }

    void tellOnce(const Folder& folder, const char* call, DWORD error) {
        if (told_ || !notice_) return;
        told_ = true;
        notice_("cannot watch " + oemFromWide(folder.path) + " (" + call + ": system error " +
                std::to_string(error) + "); polling every second instead");
    }

    /// Cancels the folder's notice and waits for its completion routine, which must run before
    /// the folder's memory may go.
    static void stopNotices(Folder& folder) {
        if (!folder.notifying()) return;
        if (folder.waiting) CancelIo(folder.handle);
        for (int i = 0; folder.waiting && i < 200; ++i)
            SleepEx(5, TRUE);
        CloseHandle(folder.handle);
        folder.handle = INVALID_HANDLE_VALUE;
    }

    void forgetFolders() {
        for (auto& folder : folders_) {
            stopNotices(*folder);
            // A completion that never came would still write into the folder: keep it.
            if (folder->waiting) (void)folder.release();
        }
        folders_.clear();
    }

    /// A watched folder renamed away keeps telling of its changes, under its new name: one that
    /// is no longer the folder at its path is polled from now on, and watched again when the
    /// path leads to a folder again.
    void checkFolders() {
        for (auto& folder : folders_) {
            if (!folder->notifying()) continue;
            FileStamp now = stampOf(folder->path);
            const FileStamp& was = folder->identity;
            if (now.exists && now.volume == was.volume && now.index == was.index) {
                continue;
            }
            stopNotices(*folder);
            note(Event::completed, "");
        }
    }

    bool anyPolled() const {
        return std::any_of(folders_.begin(), folders_.end(),
                           [](const auto& folder) { return !folder->notifying(); });
    }

    /// Compares the polled folders' files with what they were; a folder that can be watched
    /// again (recreated, say) is watched from now on.
    void pollFolders() {
        for (auto& folder : folders_) {
            if (folder->notifying()) continue;
            pollFiles(*folder);
            if (notify_ && startNotices(*folder)) pollFiles(*folder);
        }
    }

    void pollFiles(Folder& folder) {
        for (WatchedFile& file : folder.files) {
            FileLook now = lookAt(file.path, file.look);
            if (changedBetween(file.look, now)) note(Event::completed, file.given);
            file.look = now;
        }
    }

    bool notify_;
    std::chrono::milliseconds interval_;
    std::vector<std::unique_ptr<Folder>> folders_;
    std::chrono::steady_clock::time_point nextPoll_{};
    WatchNotice notice_;
    WatchFaults faults_;
    bool told_ = false;
    Event pending_ = Event::timeout;
    std::string firstChanged_;  ///< the first watched file of the pending event
    std::string changed_;       ///< the file of the event last returned
};

}  // namespace

void requestWatcherStop() {
    SetEvent(stopEvent());
}

void leaveSessionEventsToService() {
    sessionEventsLeftToService = true;
}

void holdStopSignals() {
    answerConsoleEvents();
}

std::unique_ptr<ChangeWatcher> makeNotifyingWatcher(WatchNotice notice, WatchFaults faults) {
    // A folder that cannot be watched is polled every second.
    return std::make_unique<WindowsWatcher>(true, std::chrono::seconds(1), std::move(notice),
                                            std::move(faults));
}

std::unique_ptr<ChangeWatcher> makePollingWatcher(std::chrono::milliseconds interval,
                                                  WatchNotice notice) {
    return std::make_unique<WindowsWatcher>(false, interval, std::move(notice), WatchFaults{});
}

}  // namespace nodalyx
