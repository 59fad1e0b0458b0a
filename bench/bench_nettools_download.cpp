// The download control beside curl on the same loopback file: the speed
// test's own file (1000 KB) and a large one (200 MiB by default), round after
// round. Each round starts fresh processes: the server (a process of its
// own, kept off the measured CPU), then the control's process, curl and the
// bare peer (download_floor, built beside this program: a Qt application
// that links Qt's widgets and libcurl alone and downloads the file with
// libcurl's easy interface: the floor any Qt program that downloads with
// libcurl stands on), taking turns on one pinned CPU (--cpu,
// default the last one; -1 lets the scheduler place them), one at a time, the
// first of them turning from round to round. The control runs as the speed test sets it up:
// hidden, no progress bar, its limits on (the speed test's rule: twice the
// file's size and two minutes; for the speed test's file exactly its
// limits). Neither gets a file of extra authorities: both trust the
// system's.
//
// Measured for both programs, whole process (start and end included, every
// thread, to the end of the work: from fork to the reaped exit): the wall
// time and the CPU time; and the transfer's own time (the control's
// TotalDuration, curl's time_total), its throughput and CPU per MiB. The
// control's and the bare peer's processes are also split: CPU to their main
// (loading their libraries), the toolkit's start, the download alone, and the
// rest to their exit.
// Printed: the median and range (lowest, highest) over the rounds (at least
// seven for a verdict) and the ratios of the medians (the control's to
// curl's and to the bare peer's), with the machine's load at the start, at
// the end and at its highest between rounds.
// Targets: at the speed test's file, the whole process's CPU at most 1.5
// times curl's; at the large size, at least half curl's throughput, at most
// three times its CPU per MiB (whole process), and the control's peak memory
// at most 8 MiB above its peak for the small file. No verdict is given when
// the load was above a quarter of the cores (a busy machine adds the same
// cost to both and pushes every ratio towards 1) or with fewer than seven
// rounds.
//
//   bench_nettools_download [--mib 200] [--rounds 7] [--cpu N]
#include "nettools/httpdownload.h"
#include "nettools/speedtest_data.h"
#include "support/streamserver.h"

#include "fetch_report.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using fetchreport::cpuSeconds;

double nowSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Serves the file until its standard input closes; tells its port first.
int serve(int64_t bytes) {
    testsupport::StreamServer server({testsupport::StreamServer::Kind::File, bytes});
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

// One download through the control, set up as the speed test sets it for a
// file of `expected` bytes: prints bytes, the transfer's seconds and the CPU
// seconds of the download alone (from BeginDownload to its end).
int fetch(int argc, char **argv, const char *url, const char *folder, int64_t expected) {
    rusage atMain{}, started{};
    ::getrusage(RUSAGE_SELF, &atMain);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::getrusage(RUSAGE_SELF, &started);
    nettools::con_HTTP_Download control;
    control.ShowErrorBox = false;
    control.SetShowProgress(false);
    control.setVisible(false);
    control.MaxBytes = expected == nettools::kTestFileBytes ? nettools::kDownloadByteLimit : 2 * expected;
    control.TimeLimitMs = nettools::kDownloadTimeLimitMs;
    control.SetSaveFilePath(QString::fromLocal8Bit(folder));
    control.SetFileURL(QString::fromLocal8Bit(url));
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const bool ok = control.BeginDownload(true);
    ::getrusage(RUSAGE_SELF, &after);
    fetchreport::print(ok ? QFileInfo(control.SaveFileName()).size() : -1, control.TotalDuration(), atMain, started,
                       before, after);
    return ok ? 0 : 1;
}

struct Run {
    double wall = 0;       // whole process, start to exit
    double cpu = 0;        // whole process
    double transfer = 0;   // the transfer's own time
    double inside = -1;    // the control's CPU around the download alone
    double toMain = -1;    // the control's CPU to its main (its libraries loaded)
    double toolkit = -1;   // the control's CPU in the toolkit's start
    long peakKiB = 0;
    long long bytes = 0;
};

// Runs args on the CPU `cpu` (-1: anywhere), its standard output into out;
// the child's usage in *usage and its wall time from fork to exit in *wall.
bool runChild(const std::vector<std::string> &args, int cpu, std::string &out, rusage *usage, double *wall) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return false;
    const double start = nowSeconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        ::dup2(pipeFd[1], 1);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::wait4(pid, &status, 0, usage);
    *wall = nowSeconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One fetch by a process that prints the control's figures: this program's
// own through the control (--fetch), or the bare peer.
Run viaProcess(const std::vector<std::string> &args, const QString &folder, int cpu) {
    std::string out;
    rusage u{};
    Run r;
    if (!runChild(args, cpu, out, &u, &r.wall))
        return r;
    // The line fetchreport::print makes.
    std::sscanf(out.c_str(), "%lld %lf %lf %lf %lf", &r.bytes, &r.transfer, &r.inside, &r.toMain, &r.toolkit);
    r.cpu = cpuSeconds(u);
    r.peakKiB = u.ru_maxrss;
    QFile::remove(folder + QStringLiteral("/file.dat"));
    QFile::remove(folder + QStringLiteral("/bare.dat"));
    return r;
}

Run viaCurl(const std::string &url, const QString &folder, int cpu) {
    std::string out;
    rusage u{};
    Run r;
    const std::string target = folder.toStdString() + "/curl.dat";
    if (!runChild({"curl", "-s", "-o", target, "-w", "%{time_total} %{size_download}", url}, cpu, out, &u, &r.wall))
        return r;
    std::sscanf(out.c_str(), "%lf %lld", &r.transfer, &r.bytes);
    r.cpu = cpuSeconds(u);
    r.peakKiB = u.ru_maxrss;
    QFile::remove(QString::fromStdString(target));
    return r;
}

// The median and the spread of a figure over the rounds.
struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spreadOf(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double m = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {m, v.front(), v.back()};
}

// Figures of a set of runs, each taken per run and then summed up.
struct Figures {
    Spread wallMs, cpuMs, transferMs, mibPerSecond, cpuMsPerMib, insideMs, insideMsPerMib, toMainMs, toolkitMs,
        restMs, peakMiB;
};

Figures figuresOf(const std::vector<Run> &runs) {
    std::vector<double> wall, cpu, transfer, speed, perMib, inside, insidePerMib, toMain, toolkit, rest, peak;
    for (const Run &r : runs) {
        const double mib = double(r.bytes) / (1024.0 * 1024.0);
        wall.push_back(r.wall * 1000);
        cpu.push_back(r.cpu * 1000);
        transfer.push_back(r.transfer * 1000);
        speed.push_back(r.transfer > 0 ? mib / r.transfer : 0);
        perMib.push_back(mib > 0 ? r.cpu * 1000 / mib : 0);
        if (r.inside >= 0) {
            inside.push_back(r.inside * 1000);
            insidePerMib.push_back(mib > 0 ? r.inside * 1000 / mib : 0);
        }
        if (r.toMain >= 0 && r.toolkit >= 0 && r.inside >= 0) {
            toMain.push_back(r.toMain * 1000);
            toolkit.push_back(r.toolkit * 1000);
            rest.push_back((r.cpu - r.toMain - r.toolkit - r.inside) * 1000);
        }
        peak.push_back(double(r.peakKiB) / 1024.0);
    }
    return {spreadOf(wall),         spreadOf(cpu),    spreadOf(transfer), spreadOf(speed),
            spreadOf(perMib),       spreadOf(inside), spreadOf(insidePerMib), spreadOf(toMain),
            spreadOf(toolkit),      spreadOf(rest),   spreadOf(peak)};
}

std::string ratioText(const Spread &a, const Spread &b) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.2fx", b.median > 0 ? a.median / b.median : 0.0);
    return text;
}

std::string spreadText(const Spread &s) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.2f (%.2f-%.2f)", s.median, s.low, s.high);
    return text;
}

void printRow(const char *what, const Spread &control, const Spread &curl, const Spread &bare) {
    std::printf("  %-28s %-26s %-26s %-26s %s  %s\n", what, spreadText(control).c_str(), spreadText(curl).c_str(),
                spreadText(bare).c_str(), ratioText(control, curl).c_str(), ratioText(control, bare).c_str());
}

// A figure of the control's and the bare peer's own processes (curl has none).
void printOwn(const char *what, const Spread &control, const Spread &bare) {
    std::printf("  %-28s %-26s %-26s %-26s %6s  %s\n", what, spreadText(control).c_str(), "", spreadText(bare).c_str(),
                "", ratioText(control, bare).c_str());
}

double loadAverage() {
    double l[1] = {0};
    return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

// Starts the server for one size in a process of its own; its port, or 0.
struct ServerProcess {
    pid_t pid = -1;
    int toServer = -1;
    quint16 port = 0;
};

ServerProcess startServer(const char *selfPath, int64_t bytes) {
    ServerProcess s;
    int toServer[2], fromServer[2];
    if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0)
        return s;
    s.pid = ::fork();
    if (s.pid == 0) {
        ::dup2(toServer[0], 0);
        ::dup2(fromServer[1], 1);
        ::close(toServer[1]);
        ::close(fromServer[0]);
        const std::string size = std::to_string(bytes);
        ::execl(selfPath, selfPath, "--serve", size.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    s.toServer = toServer[1];
    char portText[32] = {};
    if (::read(fromServer[0], portText, sizeof portText - 1) > 0)
        s.port = quint16(std::atoi(portText));
    ::close(fromServer[0]);
    return s;
}

void stopServer(ServerProcess &s) {
    if (s.toServer >= 0)
        ::close(s.toServer);
    if (s.pid > 0)
        ::waitpid(s.pid, nullptr, 0);
    s = ServerProcess();
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0)
        return serve(std::atoll(argv[2]));
    if (argc >= 5 && std::strcmp(argv[1], "--fetch") == 0)
        return fetch(argc, argv, argv[2], argv[3], std::atoll(argv[4]));

    constexpr int kRoundsForAVerdict = 7;
    int64_t mib = 200;
    int rounds = kRoundsForAVerdict;
    const int cores = int(::sysconf(_SC_NPROCESSORS_ONLN));
    int cpu = cores - 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--cpu") == 0)
            cpu = std::atoi(argv[i + 1]);
    }
    char selfPath[4096] = {};
    if (::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1) <= 0)
        return 2;
    if (cpu >= 0) {
        // The server and this process keep off the measured CPU.
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_ISSET(cpu, &set) && CPU_COUNT(&set) > 1) {
            CPU_CLR(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        std::printf("The control, curl and the bare peer run on CPU %d, one at a time.\n", cpu);
    }
    // Both trust the system's authorities alone.
    ::unsetenv("VONDREL_CA_FILE");

    const double loadLimit = cores / 4.0;
    const double loadAtStart = loadAverage();
    double highestLoad = loadAtStart;
    std::printf("%d rounds, %d cores, load %.2f at the start (a verdict needs at most %.2f)\n", rounds, cores,
                loadAtStart, loadLimit);

    // The bare peer is a program of its own beside this one (built with it).
    std::string floorPath = selfPath;
    floorPath = floorPath.substr(0, floorPath.rfind('/') + 1) + "download_floor";
    if (::access(floorPath.c_str(), X_OK) != 0) {
        std::printf("no bare peer at %s: build the target download_floor\n", floorPath.c_str());
        return 2;
    }

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const int64_t sizes[] = {nettools::kTestFileBytes, mib * 1024 * 1024};
    std::vector<Run> control[2], curl[2], bare[2];
    bool complete = true;
    for (int s = 0; s < 2; ++s) {
        for (int round = 0; round < rounds; ++round) {
            highestLoad = std::max(highestLoad, loadAverage());
            ServerProcess server = startServer(selfPath, sizes[s]);
            if (server.port == 0) {
                stopServer(server);
                return 2;
            }
            const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/file.dat";
            // The first of the three turns from round to round.
            for (int turn = 0; turn < 3; ++turn) {
                const int who = (turn + round) % 3;
                Run r;
                if (who == 0) {
                    r = viaProcess({selfPath, "--fetch", url, folder, std::to_string(sizes[s])}, dir.path(), cpu);
                    control[s].push_back(r);
                } else if (who == 1) {
                    r = viaCurl(url, dir.path(), cpu);
                    curl[s].push_back(r);
                } else {
                    r = viaProcess({floorPath, url, folder + "/bare.dat", std::to_string(nettools::kDownloadTimeLimitMs)},
                                   dir.path(), cpu);
                    bare[s].push_back(r);
                }
                complete = complete && r.bytes == sizes[s];
            }
            stopServer(server);
        }
    }
    const double loadAtEnd = loadAverage();
    highestLoad = std::max(highestLoad, loadAtEnd);

    const Figures small = figuresOf(control[0]), smallCurl = figuresOf(curl[0]), smallBare = figuresOf(bare[0]);
    const Figures large = figuresOf(control[1]), largeCurl = figuresOf(curl[1]), largeBare = figuresOf(bare[1]);
    std::printf("median (lowest-highest) of %d rounds: control, curl, bare peer; control/curl, control/bare\n",
                rounds);
    std::printf("speed test file, 1000 KB (%lld bytes):\n", static_cast<long long>(sizes[0]));
    printRow("whole process, wall ms", small.wallMs, smallCurl.wallMs, smallBare.wallMs);
    printRow("whole process, CPU ms", small.cpuMs, smallCurl.cpuMs, smallBare.cpuMs);
    printRow("transfer ms", small.transferMs, smallCurl.transferMs, smallBare.transferMs);
    printRow("peak MiB", small.peakMiB, smallCurl.peakMiB, smallBare.peakMiB);
    std::printf("  the control's and the bare peer's processes, CPU ms:\n");
    printOwn("  to main (libraries)", small.toMainMs, smallBare.toMainMs);
    printOwn("  the toolkit's start", small.toolkitMs, smallBare.toolkitMs);
    printOwn("  the download alone", small.insideMs, smallBare.insideMs);
    printOwn("  the rest, to the exit", small.restMs, smallBare.restMs);
    std::printf("%lld MiB:\n", static_cast<long long>(mib));
    printRow("whole process, wall ms", large.wallMs, largeCurl.wallMs, largeBare.wallMs);
    printRow("transfer MiB/s", large.mibPerSecond, largeCurl.mibPerSecond, largeBare.mibPerSecond);
    printRow("whole process, CPU ms/MiB", large.cpuMsPerMib, largeCurl.cpuMsPerMib, largeBare.cpuMsPerMib);
    printOwn("download alone, CPU ms/MiB", large.insideMsPerMib, largeBare.insideMsPerMib);
    printRow("peak MiB", large.peakMiB, largeCurl.peakMiB, largeBare.peakMiB);
    std::printf("load %.2f at the end, %.2f at the highest\n", loadAtEnd, highestLoad);

    const double smallCpuRatio = smallCurl.cpuMs.median > 0 ? small.cpuMs.median / smallCurl.cpuMs.median : 0;
    const double smallBareRatio = smallBare.cpuMs.median > 0 ? small.cpuMs.median / smallBare.cpuMs.median : 0;
    const double bareCurlRatio = smallCurl.cpuMs.median > 0 ? smallBare.cpuMs.median / smallCurl.cpuMs.median : 0;
    const double speedRatio =
        largeCurl.mibPerSecond.median > 0 ? large.mibPerSecond.median / largeCurl.mibPerSecond.median : 0;
    const double cpuRatio =
        largeCurl.cpuMsPerMib.median > 0 ? large.cpuMsPerMib.median / largeCurl.cpuMsPerMib.median : 0;
    const double growth = large.peakMiB.median - small.peakMiB.median;
    std::printf("1000 KB: whole-process CPU %.2fx curl (target <= 1.5x); at %lld MiB: throughput %.2fx curl "
                "(target >= 0.5x), whole-process CPU per MiB %.2fx curl (target <= 3x), peak memory %+.1f MiB from "
                "the 1000 KB file (target: under 8 MiB)\n",
                smallCpuRatio, static_cast<long long>(mib), speedRatio, cpuRatio, growth);
    std::printf("1000 KB: whole-process CPU %.2fx the bare peer's; the bare peer alone is %.2fx curl's\n",
                smallBareRatio, bareCurlRatio);
    if (!complete) {
        std::printf("INCOMPLETE: a download did not bring the whole file\n");
        return 1;
    }
    if (rounds < kRoundsForAVerdict) {
        std::printf("NO VERDICT: fewer than %d rounds\n", kRoundsForAVerdict);
        return 0;
    }
    if (highestLoad > loadLimit) {
        std::printf("NO VERDICT: load %.2f above a quarter of the %d cores (%.2f)\n", highestLoad, cores, loadLimit);
        return 0;
    }
    const bool met = smallCpuRatio <= 1.5 && speedRatio >= 0.5 && cpuRatio <= 3.0 && growth < 8.0;
    std::printf("%s\n", met ? "MET" : "NOT MET");
    return met ? 0 : 1;
}
