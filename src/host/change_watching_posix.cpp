#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "base/ascii.h"
#include "host/change_watching.h"
#include "host/polled_files_posix.h"
#include "host/termination_signals_posix.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/signalfd.h>
#endif

namespace nodalyx {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct HostFile {
    std::string directory;
    std::string name;
};

HostFile splitHostFile(const std::string& path) {
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return {".", path};
    return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

/// The directory holding `directory` and its name there; nothing for "/", "." and "..".
std::optional<HostFile> parentOf(const std::string& directory) {
    HostFile split = splitHostFile(directory);
    if (split.name.empty() || split.name == "." || split.name == "..") return std::nullopt;
    return split;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Waits up to `timeout` for `descriptor` (if any) to become readable; a signal cuts it short.
void pause(int descriptor, std::chrono::milliseconds timeout) {
    pollfd fd{descriptor, POLLIN, 0};
    auto ms = static_cast<int>(std::clamp<long long>(timeout.count(), 0, 60000));
    ::poll(&fd, descriptor >= 0 ? 1 : 0, ms);
}

std::atomic<bool> stopCaught{false};
std::atomic<bool> reloadCaught{false};

void catchStop(int signal) {
    (signal == reloadSignal ? reloadCaught : stopCaught) = true;
}

/// The stop signals and the reload signal, held since the start of the program: read through
/// a signalfd on Linux, elsewhere caught by a handler.
class StopSignals {
public:
    StopSignals() {
        sigset_t set = terminationSignals();
#ifdef __linux__
        sigprocmask(SIG_BLOCK, &set, nullptr);
        descriptor_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (descriptor_ >= 0) return;
#endif
        struct sigaction action {};
        action.sa_handler = catchStop;
        for (int signal : terminationSignalList)
            sigaction(signal, &action, nullptr);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
    ~StopSignals() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// What the next signal that arrived asks for, taken: a stop (which stays), a reload, or
    /// timeout for none.
    ChangeWatcher::Event take() {
#ifdef __linux__
        signalfd_siginfo info;
        if (descriptor_ >= 0 &&
            ::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo) == reloadSignal ? ChangeWatcher::Event::reload
                                                                    : ChangeWatcher::Event::stop;
        }
#endif
        if (stopCaught) return ChangeWatcher::Event::stop;
        if (reloadCaught.exchange(false)) return ChangeWatcher::Event::reload;
        return ChangeWatcher::Event::timeout;
    }
    /// Whether a stop signal is waiting to be taken, without taking it; a reload is not one.
    bool pending() const {
        if (stopCaught) return true;
        sigset_t waiting;
        if (sigpending(&waiting) != 0) return false;
        for (int signal : terminationSignalList) {
            if (signal != reloadSignal && sigismember(&waiting, signal) == 1) return true;
        }
        return false;
    }
    int descriptor() const {
        return descriptor_;
    }

private:
    int descriptor_ = -1;
};

/// Polling: the files looked at every interval.
class PollingWatcher : public ChangeWatcher {
public:
    PollingWatcher(std::chrono::milliseconds interval, WatchNotice notice)
        : interval_(interval),
          kinds_(std::move(notice),
                 "whose file times may be late: its small files are compared "
                 "by their content at every poll"),
          files_(kinds_) {}
    void watch(const std::vector<std::string>& hostFiles) override { files_.watch(hostFiles); }
    Event wait(std::chrono::milliseconds timeout) override {
        auto deadline = SteadyClock::now() + timeout;
        for (;;) {
            if (Event asked = stop_.take(); asked != Event::timeout) return asked;
            auto now = SteadyClock::now();
            if (now >= nextPoll_) {
                nextPoll_ = now + interval_;
                if (const std::string* changed = files_.firstChanged()) {
                    changed_ = *changed;
                    return Event::completed;
                }
            }
            if (now >= deadline) return Event::timeout;
            pause(stop_.descriptor(), std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::min(deadline, nextPoll_) - now) +
                                          std::chrono::milliseconds(1));
        }
    }
    std::string changedFile() const override { return changed_; }
    std::string method() const override {
        return "polling every " + std::to_string(interval_.count()) + " ms";
    }
    bool stopRequested() override { return stop_.pending(); }

private:
    StopSignals stop_;
    std::chrono::milliseconds interval_;
    SteadyClock::time_point nextPoll_{};
    FolderKinds kinds_;
    PolledFiles files_;
    std::string changed_;
};

#ifdef __linux__
constexpr std::uint32_t fileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t entryEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t selfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

/// inotify on the files' directories, and the stop signals through a signalfd. Each watched
/// directory's parent is watched for that directory's name, and a directory that is not there
/// yet is awaited in the nearest one that is: when a directory on the way is removed, renamed
/// or created, every watch is set again. Files whose directories cannot be watched (no inotify
/// instance, no watch left) are polled, and so are those in directories on a remote or
/// user-space file system, whose changes made elsewhere give no notice here.
class InotifyWatcher : public ChangeWatcher {
public:
    InotifyWatcher(WatchNotice notice, WatchFaults faults)
        : notice_(std::move(notice)),
          faults_(std::move(faults)),
          kinds_(notice_,
                 "which gives no notice of changes made elsewhere: polling it every "
                 "second, its small files by their content"),
          polled_(kinds_) {
        inotify_ = faked("inotify_init1") ? -1 : inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0) initError_ = errno;
    }
    ~InotifyWatcher() override {
        if (inotify_ >= 0) ::close(inotify_);
    }
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    void watch(const std::vector<std::string>& hostFiles) override {
        files_ = hostFiles;
        setWatches();
    }
    Event wait(std::chrono::milliseconds timeout) override {
        auto deadline = SteadyClock::now() + timeout;
        for (;;) {
            if (Event asked = stop_.take(); asked != Event::timeout) return asked;
            if (Event e = pending(); e != Event::timeout) return e;
            auto now = SteadyClock::now();
            if (!polled_.empty() && now >= nextPoll_) {
                nextPoll_ = now + pollEvery;
                if (const std::string* changed = polled_.firstChanged()) {
                    changed_ = *changed;
                    return Event::completed;
                }
            }
            if (now >= deadline) return Event::timeout;
            auto until = polled_.empty() ? deadline : std::min(deadline, nextPoll_);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
                        std::chrono::milliseconds(1);
            pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_.descriptor(), POLLIN, 0}};
            ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        }
    }
    std::string changedFile() const override { return changed_; }
    std::string method() const override {
        if (inotify_ < 0) return "polling every " + std::to_string(pollEvery.count()) + " ms";
        return "inotify";
    }
    bool stopRequested() override { return stop_.pending(); }

private:
    static constexpr std::chrono::milliseconds pollEvery{1000};

    /// One inotify watch: the watched files in its directory, and the names of directories in
    /// it whose coming or going calls for the watches to be set again.
    struct Watch {
        std::string directory;
        std::uint32_t events = 0;
        std::vector<std::pair<std::string, std::string>> files;  ///< name, path as given
        std::vector<std::string> directories;
    };

    bool faked(std::string_view call) {
        if (!faults_) return false;
        int error = faults_(call);
        if (error == 0) return false;
        errno = error;
        return true;
    }

    /// What to watch for the files: their directories, each directory's parent, and for a
    /// missing directory the nearest directory above it that is there.
    std::map<std::string, Watch> plannedWatches() const {
        std::map<std::string, Watch> plan;
        for (const std::string& path : files_) {
            HostFile file = splitHostFile(path);
            std::string awaited = file.directory;
            if (isDirectory(file.directory)) {
                Watch& w = plan[file.directory];
                w.events |= fileEvents | selfEvents;
                w.files.emplace_back(file.name, path);
            } else {
                while (auto up = parentOf(awaited)) {
                    if (isDirectory(up->directory)) break;
                    awaited = up->directory;
                }
            }
            if (auto up = parentOf(awaited)) {
                Watch& w = plan[up->directory];
                w.events |= entryEvents | selfEvents;
                w.directories.push_back(up->name);
            }
        }
        return plan;
    }

    void setWatches() {
        for (const auto& [descriptor, watch] : watches_)
            inotify_rm_watch(inotify_, descriptor);
        watches_.clear();
        std::vector<std::string> polled;
        if (inotify_ < 0) {
            polled = files_;
            tellOnce("change notices are not available (inotify_init1: " +
                     std::string(std::strerror(initError_)) + ")");
        } else {
            for (auto& [directory, planned] : plannedWatches()) {
                int descriptor = faked("inotify_add_watch")
                                     ? -1
                                     : inotify_add_watch(inotify_, directory.c_str(),
                                                         planned.events | IN_MASK_ADD);
                if (descriptor >= 0) {
                    Watch& w = watches_[descriptor];
                    w.directory = directory;
                    w.files.insert(w.files.end(), planned.files.begin(), planned.files.end());
                    w.directories.insert(w.directories.end(), planned.directories.begin(),
                                         planned.directories.end());
                    // Its notices still tell of changes made through this machine.
                    if (!planned.files.empty() && kinds_.onShare(directory)) {
                        for (const auto& [name, path] : planned.files)
                            polled.push_back(path);
                    }
                    continue;
                }
                // Gone since it was looked at: its files are polled until it is back.
                if (errno != ENOENT && errno != ENOTDIR) {
                    tellOnce("cannot watch " + directory +
                             " (inotify_add_watch: " + std::strerror(errno) + ")");
                }
                for (const auto& [name, path] : planned.files)
                    polled.push_back(path);
            }
        }
        polled_.watch(polled);
        nextPoll_ = SteadyClock::now() + pollEvery;
    }

    void tellOnce(const std::string& why) {
        if (told_) return;
        told_ = true;
        if (notice_) notice_(why + "; polling every second instead");
    }

    /// The strongest event among those queued now: a completed change, then one in progress.
    /// A directory on the way coming or going sets the watches again and counts as completed.
    Event pending() {
        if (inotify_ < 0) return Event::timeout;
        Event strongest = Event::timeout;
        bool again = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t n = ::read(inotify_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    strongest = Event::completed;  // notices were lost: anything may have changed
                    changed_.clear();
                    continue;
                }
                auto it = watches_.find(event->wd);
                if (it == watches_.end()) continue;
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    again = true;
                    continue;
                }
                if (event->len == 0) continue;
                if ((event->mask & entryEvents) && isAwaited(it->second, event->name)) {
                    again = true;
                }
                const std::string* watched = watchedPath(it->second, event->name);
                if (watched == nullptr) continue;
                if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) {
                    if (strongest != Event::completed) changed_ = *watched;
                    strongest = Event::completed;
                } else if (strongest == Event::timeout) {
                    changed_ = *watched;
                    strongest = Event::inProgress;
                }
            }
        }
        if (again) {
            // Whatever was written before the new watches were set is seen by the rebuild
            // this calls for.
            setWatches();
            if (strongest != Event::completed) changed_.clear();
            strongest = Event::completed;
        }
        return strongest;
    }
    static bool isAwaited(const Watch& watch, const char* name) {
        for (const std::string& directory : watch.directories) {
            if (sameNameIgnoringCase(directory, name)) return true;
        }
        return false;
    }
    /// The watched host file an event is about, or nullptr.
    static const std::string* watchedPath(const Watch& watch, const char* name) {
        for (const auto& [watchedName, path] : watch.files) {
            if (sameNameIgnoringCase(watchedName, name)) return &path;
        }
        return nullptr;
    }

    StopSignals stop_;
    WatchNotice notice_;
    WatchFaults faults_;
    int inotify_ = -1;
    int initError_ = 0;
    bool told_ = false;
    std::vector<std::string> files_;
    std::map<int, Watch> watches_;
    FolderKinds kinds_;
    PolledFiles polled_;
    SteadyClock::time_point nextPoll_{};
    std::string changed_;
};
#endif

}  // namespace

void holdStopSignals() {
    sigset_t set = terminationSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

std::unique_ptr<ChangeWatcher> makeNotifyingWatcher(WatchNotice notice, WatchFaults faults) {
#ifdef __linux__
    return std::make_unique<InotifyWatcher>(std::move(notice), std::move(faults));
#else
    (void)faults;
    return makePollingWatcher(std::chrono::seconds(1), std::move(notice));
#endif
}

std::unique_ptr<ChangeWatcher> makePollingWatcher(std::chrono::milliseconds interval,
                                                  WatchNotice notice) {
    return std::make_unique<PollingWatcher>(interval, std::move(notice));
}

}  // namespace nodalyx
