#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <thread>

#include "base/ascii.h"
#include "host/change_watching.h"
#include "host/dos_path.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/signalfd.h>
#endif

namespace nodalyx {

namespace {

struct HostFile {
    std::string directory;
    std::string name;
};

HostFile splitHostFile(const std::string& path) {
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return {".", path};
    return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested = true;
}

/// Whether SIGINT or SIGTERM is blocked and waiting to be taken.
bool stopSignalPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

/// Polling: a file's modification time, size and identity, compared every interval.
class PollingWatcher : public ChangeWatcher {
public:
    explicit PollingWatcher(std::chrono::milliseconds interval) : interval_(interval) {
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    void watch(const std::vector<std::string>& hostFiles) override {
        files_ = hostFiles;
        states_.clear();
        for (const std::string& f : files_)
            states_[f] = stateOf(f);
    }
    Event wait(std::chrono::milliseconds timeout) override {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!stopRequested()) {
            if (changed()) return Event::completed;
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::milliseconds(0)) return Event::timeout;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                left, std::min<std::chrono::steady_clock::duration>(
                          interval_, std::chrono::milliseconds(100))));
        }
        return Event::stop;
    }
    std::string changedFile() const override { return changed_; }
    std::string method() const override {
        return "polling every " + std::to_string(interval_.count()) + " ms";
    }
    bool stopRequested() override { return nodalyx::stopRequested || stopSignalPending(); }

private:
    struct State {
        bool exists = false;
        struct timespec modified {};
        off_t size = 0;
        ino_t inode = 0;
        bool operator==(const State& o) const {
            return exists == o.exists && modified.tv_sec == o.modified.tv_sec &&
                   modified.tv_nsec == o.modified.tv_nsec && size == o.size && inode == o.inode;
        }
    };
    static State stateOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};
        return {true, st.st_mtim, st.st_size, st.st_ino};
    }
    bool changed() {
        auto now = std::chrono::steady_clock::now();
        if (now < nextPoll_) return false;
        nextPoll_ = now + interval_;
        bool any = false;
        for (const std::string& f : files_) {
            State s = stateOf(f);
            if (!(s == states_[f]) && !any) {
                any = true;
                changed_ = f;
            }
            states_[f] = s;
        }
        return any;
    }

    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point nextPoll_{};
    std::vector<std::string> files_;
    std::map<std::string, State> states_;
    std::string changed_;
};

#ifdef __linux__
/// inotify on the files' directories, and SIGINT and SIGTERM through a signalfd.
class InotifyWatcher : public ChangeWatcher {
public:
    InotifyWatcher() {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigprocmask(SIG_BLOCK, &signals, nullptr);
        signals_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ~InotifyWatcher() override {
        ::close(inotify_);
        ::close(signals_);
    }
    void watch(const std::vector<std::string>& hostFiles) override {
        for (const auto& [descriptor, directory] : directories_) {
            inotify_rm_watch(inotify_, descriptor);
        }
        directories_.clear();
        names_.clear();
        paths_.clear();
        for (const std::string& path : hostFiles) {
            HostFile file = splitHostFile(path);
            int descriptor = inotify_add_watch(
                inotify_, file.directory.c_str(),
                IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM);
            if (descriptor < 0) continue;  // a missing directory: the interval rebuild covers it
            directories_[descriptor] = file.directory;
            names_[descriptor].push_back(file.name);
            paths_[descriptor].push_back(path);
        }
    }
    Event wait(std::chrono::milliseconds timeout) override {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (Event e = pending(); e != Event::timeout) return e;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) return Event::timeout;
            pollfd fds[2] = {{inotify_, POLLIN, 0}, {signals_, POLLIN, 0}};
            int ready =
                ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
            if (ready < 0 && errno != EINTR) return Event::stop;
        }
    }
    std::string changedFile() const override { return changed_; }
    std::string method() const override { return "inotify"; }
    bool stopRequested() override { return stopSignalPending(); }

private:
    /// The strongest event among those queued now: a stop, then a completed change, then one in
    /// progress.
    Event pending() {
        signalfd_siginfo info;
        if (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            return Event::stop;
        }
        Event strongest = Event::timeout;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t n = ::read(inotify_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                const std::string* watched = event->len == 0 ? nullptr : watchedPath(*event);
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
        return strongest;
    }
    /// The watched host file an event is about, or nullptr.
    const std::string* watchedPath(const inotify_event& event) const {
        auto it = names_.find(event.wd);
        if (it == names_.end()) return nullptr;
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            if (sameNameIgnoringCase(it->second[i], event.name)) return &paths_.at(event.wd)[i];
        }
        return nullptr;
    }

    int inotify_;
    int signals_;
    std::map<int, std::string> directories_;
    std::map<int, std::vector<std::string>> names_;
    std::map<int, std::vector<std::string>> paths_;  ///< beside names_, each as given to watch()
    std::string changed_;
};
#endif

}  // namespace

std::unique_ptr<ChangeWatcher> makeNotifyingWatcher() {
#ifdef __linux__
    return std::make_unique<InotifyWatcher>();
#else
    return makePollingWatcher(std::chrono::seconds(1));
#endif
}

std::unique_ptr<ChangeWatcher> makePollingWatcher(std::chrono::milliseconds interval) {
    return std::make_unique<PollingWatcher>(interval);
}

}  // namespace nodalyx
