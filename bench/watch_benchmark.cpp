// How fast nodalyx-watch brings all 198 display files of a 99-node Speed board up to date
// after the BBS writes its who's-online file, against the whole-process time of a floor
// program that reads the same inputs once and writes the same 198 files, measured in pairs on
// two copies of the board; and the watcher's peak memory and its growth over 10,000 rebuilds.
//   watch_benchmark NODALYX NODALYX_WATCH MAKE_BOARD WATCH_FLOOR WORKDIR ROUNDS REBUILDS
// (REBUILDS 0 leaves the memory out)
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int nodes = 99;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "watch_benchmark: %s\n", why.c_str());
    std::exit(1);
}

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The BBS writes the who's-online file in place: every node's caller moves on by `shift`.
void writeWhosOnline(const std::string& path, int shift) {
    std::string bytes;
    for (int n = 0; n < nodes; ++n) {
        int user = (n + shift) % nodes;
        bytes += {static_cast<char>(user), 0, shift % 2 ? 'D' : 'T', 0, 0, 0};
    }
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        die("cannot write " + path);
    ::close(fd);
}

/// A 99-node board in Speed mode: every node has a visible caller and a DOOR.SYS of its own.
void makeBoard(const std::string& makeBoardProgram, const std::string& work) {
    std::ofstream d(work + "/board.txt");
    d << "text WHO.CFG\nBOARDNAM=The Benchmark Board\nWORKPATH=sf\nDISPPATH=display\n"
      << "NUMNODES=" << nodes << "\nOPERMODE=C\n"
      << "TITCLR01=1;37\nTITCLR02=1;33\nTXTCLR01=0;36\nBORDRCLR=0;34\n";
    for (int n = 1; n <= nodes; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "NODPAT%02d=sf\\node%d\n", n, n);
        d << line;
    }
    d << ".\nwhoson sf/sfwhoson.dat\n";
    for (int n = 1; n <= nodes; ++n)
        d << n - 1 << " D\n";
    d << ".\nusers sf/sfusers.dat\n";
    for (int n = 1; n <= nodes; ++n)
        d << "Caller Number " << n << " | Town " << n << ", ON | " << n * 10 << " | " << n * 7
          << "\n";
    d << ".\n";
    for (int n = 1; n <= nodes; ++n) {
        d << "text sf/node" << n << "/DOOR.SYS\nCOM1:\n"
          << 2400 * (n % 12 + 1) << "\n8\n1\n19200\nY\nY\nY\nY\nCaller Number " << n << "\nTown "
          << n << ", ON\n555\n556\nx\n"
          << n * 10 << "\n"
          << n * 7 << "\n.\n";
    }
    d << "dir display\n";
    d.close();
    for (const char* copy : {"watched", "floor", "memory"}) {
        std::string command = makeBoardProgram + " " + work + "/board.txt " + work + "/" + copy;
        if (std::system(command.c_str()) != 0) die("cannot make the board");
    }
}

/// Runs a program in `dir` with its output on a pipe (or discarded), and returns its pid.
pid_t start(const std::vector<std::string>& arguments, const std::string& dir, int* output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) die("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) _exit(126);
        ::dup2(output != nullptr ? pipeFds[1] : ::open("/dev/null", O_WRONLY), 1);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipeFds[1]);
    if (output != nullptr) {
        *output = pipeFds[0];
    } else {
        ::close(pipeFds[0]);
    }
    return pid;
}

/// Reads the watcher's log until a line holding `text` has come, `count` times in all.
void awaitLog(int fd, const std::string& text, long count, long& seen, std::string& pending) {
    char buffer[65536];
    while (seen < count) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) die("the watcher ended: " + pending);
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            if (pending.substr(0, end).find(text) != std::string::npos) ++seen;
            pending.erase(0, end + 1);
        }
    }
}

/// The whole-process time of the floor, from fork to its end.
double runFloor(const std::string& floor, const std::string& board, long plain, long colour) {
    std::vector<std::string> arguments = {floor,
                                          "WHO.CFG",
                                          "sf/sfwhoson.dat",
                                          "sf/sfusers.dat",
                                          std::to_string(nodes),
                                          std::to_string(plain),
                                          std::to_string(colour),
                                          "display"};
    for (int n = 1; n <= nodes; ++n)
        arguments.push_back("sf/node" + std::to_string(n) + "/DOOR.SYS");
    auto started = Clock::now();
    pid_t pid = start(arguments, board, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double ms = msSince(started);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("the floor failed");
    return ms;
}

/// Writes the who's-online file and waits until every display file has been renamed into
/// place; the time from just before the write.
double watcherLatency(int notices, const std::string& board, int shift) {
    char buffer[1 << 16];
    while (::read(notices, buffer, sizeof buffer) > 0) {  // anything left from before
    }
    std::set<std::string> replaced;
    auto started = Clock::now();
    writeWhosOnline(board + "/sf/sfwhoson.dat", shift);
    while (replaced.size() < 2 * nodes) {
        ssize_t n = ::read(notices, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) {
            if (msSince(started) > 5000) die("the display files did not follow");
            std::this_thread::yield();
            continue;
        }
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->len > 0 && std::strncmp(event->name, "sfnod", 5) == 0)
                replaced.insert(event->name);
        }
    }
    return msSince(started);
}

long statusKiB(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr,
                     "usage: watch_benchmark NODALYX NODALYX_WATCH MAKE_BOARD "
                     "WATCH_FLOOR WORKDIR ROUNDS REBUILDS\n");
        return 2;
    }
    const std::string nodalyx = argv[1], watch = argv[2], makeBoardProgram = argv[3],
                      floor = argv[4], work = argv[5];
    const int rounds = std::max(1, std::atoi(argv[6]));
    const long rebuilds = std::atol(argv[7]);
    makeBoard(makeBoardProgram, work);
    const std::string watched = work + "/watched", floorBoard = work + "/floor";

    // The watcher's first rebuilds; the floor's display files made by nodalyx, of their size.
    int log = -1;
    long seen = 0;
    std::string pending;
    pid_t watcher = start({watch, "WHO.CFG", "--interval", "3600", "--verbose"}, watched, &log);
    awaitLog(log, "(new files watched)", 1, seen, pending);
    for (int n = 1; n <= nodes; ++n) {
        pid_t run = start({nodalyx, "WHO.CFG", std::to_string(n)}, floorBoard, nullptr);
        ::waitpid(run, nullptr, 0);
    }
    struct stat plain {};
    struct stat colour {};
    if (::stat((floorBoard + "/display/sfnod1.bbs").c_str(), &plain) != 0 ||
        ::stat((floorBoard + "/display/sfnod1.clr").c_str(), &colour) != 0)
        die("nodalyx wrote no display files");

    int notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices < 0 || inotify_add_watch(notices, (watched + "/display").c_str(), IN_MOVED_TO) < 0)
        die("inotify");
    std::vector<double> floorMs, watcherMs, ratios;
    for (int i = 1; i <= rounds; ++i) {
        // Pairs in ABBA order, so that neither side always runs with a warmer cache.
        double f = 0;
        double w = 0;
        if (i % 2 == 0) f = runFloor(floor, floorBoard, plain.st_size, colour.st_size);
        w = watcherLatency(notices, watched, i);
        if (i % 2 == 1) f = runFloor(floor, floorBoard, plain.st_size, colour.st_size);
        floorMs.push_back(f);
        watcherMs.push_back(w);
        ratios.push_back(w / f);
        // A BBS writes far apart; keep the next write outside the settle window.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    ::kill(watcher, SIGTERM);
    ::waitpid(watcher, nullptr, 0);
    ::close(log);

    // What the watcher left is what nodalyx writes for each node on the same files.
    const std::string check = work + "/check";
    if (std::system(("rm -rf " + check + " && cp -a " + watched + " " + check).c_str()) != 0)
        die("cannot copy the board");
    for (int n = 1; n <= nodes; ++n) {
        pid_t run = start({nodalyx, "WHO.CFG", std::to_string(n)}, check, nullptr);
        ::waitpid(run, nullptr, 0);
        for (const char* kind : {".bbs", ".clr"}) {
            std::string name = "/display/sfnod" + std::to_string(n) + kind;
            if (readFile(watched + name) != readFile(check + name))
                die("node " + std::to_string(n) + ": the watcher's " + kind +
                    " differs from nodalyx's");
        }
    }

    std::printf("board: %d nodes in Speed mode, display files of %lld and %lld bytes\n", nodes,
                static_cast<long long>(plain.st_size), static_cast<long long>(colour.st_size));
    std::printf(
        "floor (reads once, writes all %d files), whole process: median %.2f ms "
        "(quartiles %.2f-%.2f)\n",
        2 * nodes, quantile(floorMs, 0.5), quantile(floorMs, 0.25), quantile(floorMs, 0.75));
    std::printf(
        "watcher, write of sfwhoson.dat to all %d files replaced: median %.2f ms "
        "(quartiles %.2f-%.2f)\n",
        2 * nodes, quantile(watcherMs, 0.5), quantile(watcherMs, 0.25), quantile(watcherMs, 0.75));
    std::printf(
        "median ratio watcher / floor over %d pairs: %.3f (quartiles %.3f-%.3f; "
        "target <= 2)\n",
        rounds, quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75));
    if (rebuilds <= 0) return 0;

    // Memory over many rebuilds: a watcher that rebuilds every millisecond.
    seen = 0;
    pending.clear();
    pid_t busy =
        start({watch, "WHO.CFG", "--interval", "0.001", "--verbose"}, work + "/memory", &log);
    awaitLog(log, "(interval)", 100, seen, pending);
    long rssBefore = statusKiB(busy, "VmRSS:");
    long anonymousBefore = statusKiB(busy, "RssAnon:");
    long peakBefore = statusKiB(busy, "VmHWM:");
    auto busyStarted = Clock::now();
    awaitLog(log, "(interval)", 100 + rebuilds, seen, pending);
    double perRebuild = msSince(busyStarted) / static_cast<double>(rebuilds);
    long rssAfter = statusKiB(busy, "VmRSS:");
    long anonymousAfter = statusKiB(busy, "RssAnon:");
    long peakAfter = statusKiB(busy, "VmHWM:");
    ::kill(busy, SIGTERM);
    ::waitpid(busy, nullptr, 0);
    std::printf(
        "watcher peak memory: %ld KiB (%.2f MiB; target <= 4 MiB), %ld KiB after 100 "
        "rebuilds\n",
        peakAfter, peakAfter / 1024.0, peakBefore);
    std::printf(
        "watcher resident memory: %ld KiB after 100 rebuilds, %ld KiB after %ld more "
        "(growth %ld KiB; %.2f ms a rebuild)\n",
        rssBefore, rssAfter, rebuilds, rssAfter - rssBefore, perRebuild);
    // What a leak would grow: the heap and the stack, not the program's own pages mapped in as
    // its code is first run.
    std::printf(
        "of which anonymous (heap and stack): %ld KiB after 100 rebuilds, %ld KiB after %ld "
        "more (growth %ld KiB)\n",
        anonymousBefore, anonymousAfter, rebuilds, anonymousAfter - anonymousBefore);
    return 0;
}
