// Measures how fast nodalyx-watch brings every display file up to date after the BBS writes
// its who's-online file, against one in-process run of all nodes measured here too, and how
// the watcher's memory grows over 10,000 rebuilds.
//   watch_benchmark NODALYX_WATCH MAKE_BOARD WORKDIR
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/file_system_posix.h"
#include "run/run.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int nodes = 16;
constexpr int writes = 200;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeInPlace(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY);
    if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::exit(1);
    ::close(fd);
}

void writeByReplacing(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".new";
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::rename(temporary.c_str(), path.c_str());
}

std::string whosOnline(int shift) {
    std::string bytes;
    for (int n = 0; n < nodes; ++n) {
        int user = (n + shift) % nodes;
        bytes += {static_cast<char>(user), 0, 'D', 0, 0, 0};
    }
    return bytes;
}

pid_t start(const std::vector<std::string>& arguments, int* output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(1);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(pipeFds[1]);
    *output = pipeFds[0];
    return pid;
}

/// Reads the watcher's log until it has printed `lines` lines in all.
void awaitLines(int fd, long lines, long& seen) {
    char buffer[65536];
    while (seen < lines) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) std::exit(1);
        seen += std::count(buffer, buffer + n, '\n');
    }
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    std::string watch = argv[1], makeBoard = argv[2], work = argv[3];
    std::string board = work + "/board";
    {
        std::ofstream d(work + "/board.txt");
        d << "text WHO.CFG\nBOARDNAM=Watch Benchmark\nWORKPATH=sf\nDISPPATH=display\n"
          << "NUMNODES=" << nodes << "\nOPERMODE=S\n.\nusers sf/sfusers.dat\n";
        for (int n = 1; n <= nodes; ++n)
            d << "Caller " << n << " | Town " << n << " | 10 | " << n << "\n";
        d << ".\nwhoson sf/sfwhoson.dat\n0\n.\ndir display\n";
    }
    if (std::system((makeBoard + " " + work + "/board.txt " + board).c_str()) != 0) return 1;
    if (::chdir(board.c_str()) != 0) return 1;
    writeInPlace("sf/sfwhoson.dat", whosOnline(0));

    // What every display file holds for each of two who's-online states, and the baseline:
    // one in-process run of all 16 nodes.
    nodalyx::PosixFileSystem fs(nodalyx::DriveMap{});
    std::vector<std::string> expected[2];
    std::vector<double> baseline;
    for (int state = 1; state >= 0; --state) {
        writeInPlace("sf/sfwhoson.dat", whosOnline(state));
        for (int round = 0; round < 20; ++round) {
            auto started = Clock::now();
            for (int n = 1; n <= nodes; ++n) {
                nodalyx::Console console;
                nodalyx::run("WHO.CFG " + std::to_string(n), fs, console);
            }
            baseline.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        }
        for (int n = 1; n <= nodes; ++n) {
            for (const char* kind : {".bbs", ".clr"}) {
                expected[state].push_back(readFile("display/sfnod" + std::to_string(n) + kind));
            }
        }
    }

    int log = -1;
    long lines = 0;
    pid_t watcher = start({watch, "WHO.CFG"}, &log);
    awaitLines(log, 2, lines);  // the start line and the first rebuild's
    std::vector<double> latency;
    for (int i = 1; i <= writes; ++i) {
        int state = i % 2;
        // The BBS writes in place, and every fifth time replaces the file.
        auto written = Clock::now();
        if (i % 5 == 0) {
            writeByReplacing("sf/sfwhoson.dat", whosOnline(state));
        } else {
            writeInPlace("sf/sfwhoson.dat", whosOnline(state));
        }
        written = Clock::now();
        for (;;) {
            bool all = true;
            for (int n = 1, k = 0; n <= nodes && all; ++n) {
                for (const char* kind : {".bbs", ".clr"}) {
                    if (readFile("display/sfnod" + std::to_string(n) + kind) !=
                        expected[state][k++]) {
                        all = false;
                        break;
                    }
                }
            }
            if (all) break;
            if (Clock::now() - written > std::chrono::seconds(5)) {
                std::fprintf(stderr, "write %d: the display files did not follow\n", i);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        latency.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - written).count());
        // Writes a sysop's BBS makes are far apart; keep them outside the settle window.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    ::kill(watcher, SIGTERM);
    ::waitpid(watcher, nullptr, 0);

    // Memory over 10,000 rebuilds: a watcher that rebuilds every millisecond, and with
    // --verbose logs each rebuild, even one that changed nothing.
    lines = 0;
    pid_t busy = start({watch, "WHO.CFG", "--interval", "0.001", "--verbose"}, &log);
    awaitLines(log, 100, lines);
    long before = residentKiB(busy);
    awaitLines(log, 10100, lines);
    long after = residentKiB(busy);
    ::kill(busy, SIGTERM);
    ::waitpid(busy, nullptr, 0);

    double base = percentile(baseline, 0.5);
    double p95 = percentile(latency, 0.95);
    std::printf("in-process run of all %d nodes (baseline): median %.2f ms\n", nodes, base);
    std::printf("from the write's close to all %d display files up to date, over %d writes:\n",
                2 * nodes, writes);
    std::printf("  median %.2f ms, 95th percentile %.2f ms (%.2f ms above the baseline)\n",
                percentile(latency, 0.5), p95, p95 - base);
    std::printf(
        "watcher memory: %ld KiB after 100 rebuilds, %ld KiB after 10,100 (growth %ld KiB)\n",
        before, after, after - before);
    return 0;
}
