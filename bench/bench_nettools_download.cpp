// The download control beside curl on the same loopback file, in one run:
// throughput, CPU time per MiB and peak memory of each, the control's also
// for a file a tenth the size (its peak memory must not grow with the file).
// Each download runs in a process of its own, the server in a third, so no
// figure carries another's work. Targets: at least half curl's throughput,
// at most three times its CPU per MiB, peak memory independent of the size.
//
//   bench_nettools_download [--mib 200] [--rounds 3]
#include "nettools/httpdownload.h"
#include "support/streamserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds(const rusage &u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// One download through the control: prints bytes, seconds and CPU seconds
// of the transfer itself, and the process's peak memory in KiB.
int fetch(int argc, char **argv, const char *url, const char *folder) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nettools::con_HTTP_Download control;
    control.ShowErrorBox = false;
    control.MaxBytes = 0;
    control.TimeLimitMs = 0;
    control.SetSaveFilePath(QString::fromLocal8Bit(folder));
    control.SetFileURL(QString::fromLocal8Bit(url));
    qint64 bytes = 0;
    QObject::connect(&control, &nettools::con_HTTP_Download::DLComplete, [&](qint64 n) { bytes = n; });
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const bool ok = control.BeginDownload(true);
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("%lld %.6f %.6f %ld\n", static_cast<long long>(ok ? QFileInfo(control.SaveFileName()).size() : -1),
                control.TotalDuration(), cpuSeconds(after) - cpuSeconds(before), after.ru_maxrss);
    return ok ? 0 : 1;
}

struct Run {
    double seconds = 0, cpu = 0;
    long peakKiB = 0;
    long long bytes = 0;
};

// Runs argv, its standard output into out; the child's usage in *usage.
bool runChild(const std::vector<std::string> &args, std::string &out, rusage *usage) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Run viaControl(const char *self, const std::string &url, const QString &folder) {
    std::string out;
    rusage u{};
    Run r;
    if (!runChild({self, "--fetch", url, folder.toStdString()}, out, &u))
        return r;
    std::sscanf(out.c_str(), "%lld %lf %lf %ld", &r.bytes, &r.seconds, &r.cpu, &r.peakKiB);
    QFile::remove(folder + QStringLiteral("/file.dat"));
    return r;
}

Run viaCurl(const std::string &url, const QString &folder) {
    std::string out;
    rusage u{};
    Run r;
    const std::string target = folder.toStdString() + "/curl.dat";
    if (!runChild({"curl", "-s", "-o", target, "-w", "%{time_total} %{size_download}", url}, out, &u))
        return r;
    std::sscanf(out.c_str(), "%lf %lld", &r.seconds, &r.bytes);
    r.cpu = cpuSeconds(u);
    r.peakKiB = u.ru_maxrss;
    QFile::remove(QString::fromStdString(target));
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Summary {
    double mibPerSecond, cpuMsPerMib, peakMiB;
};

Summary summarize(const std::vector<Run> &runs) {
    std::vector<double> speed, cpu, peak;
    for (const Run &r : runs) {
        const double mib = double(r.bytes) / (1024.0 * 1024.0);
        speed.push_back(r.seconds > 0 ? mib / r.seconds : 0);
        cpu.push_back(mib > 0 ? r.cpu * 1000.0 / mib : 0);
        peak.push_back(double(r.peakKiB) / 1024.0);
    }
    return {median(speed), median(cpu), median(peak)};
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0)
        return serve(std::atoll(argv[2]));
    if (argc >= 4 && std::strcmp(argv[1], "--fetch") == 0)
        return fetch(argc, argv, argv[2], argv[3]);

    int64_t mib = 200;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
    }
    const char *self = "/proc/self/exe";
    char selfPath[4096] = {};
    if (::readlink(self, selfPath, sizeof selfPath - 1) <= 0)
        return 2;

    QTemporaryDir dir;
    const int64_t sizes[] = {mib * 1024 * 1024, mib * 1024 * 1024 / 10};
    std::vector<Run> control[2], curl;
    bool complete = true;
    for (int s = 0; s < 2; ++s) {
        // The server in a process of its own.
        int toServer[2], fromServer[2];
        if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0)
            return 2;
        const pid_t server = ::fork();
        if (server == 0) {
            ::dup2(toServer[0], 0);
            ::dup2(fromServer[1], 1);
            ::close(toServer[1]);
            ::close(fromServer[0]);
            const std::string bytes = std::to_string(sizes[s]);
            ::execl(selfPath, selfPath, "--serve", bytes.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(toServer[0]);
        ::close(fromServer[1]);
        char portText[32] = {};
        ::read(fromServer[0], portText, sizeof portText - 1);
        const std::string url = "http://127.0.0.1:" + std::to_string(std::atoi(portText)) + "/file.dat";
        for (int round = 0; round < rounds; ++round) {
            const Run c = viaControl(selfPath, url, dir.path());
            complete = complete && c.bytes == sizes[s];
            control[s].push_back(c);
            if (s == 0) {
                const Run k = viaCurl(url, dir.path());
                complete = complete && k.bytes == sizes[s];
                curl.push_back(k);
            }
        }
        ::close(toServer[1]);
        ::close(fromServer[0]);
        ::waitpid(server, nullptr, 0);
    }

    const Summary c = summarize(control[0]), small = summarize(control[1]), k = summarize(curl);
    std::printf("%-28s %10s %12s %10s\n", "median of rounds", "MiB/s", "CPU ms/MiB", "peak MiB");
    std::printf("%-28s %10.1f %12.2f %10.1f\n", ("curl, " + std::to_string(mib) + " MiB").c_str(), k.mibPerSecond,
                k.cpuMsPerMib, k.peakMiB);
    std::printf("%-28s %10.1f %12.2f %10.1f\n", ("control, " + std::to_string(mib) + " MiB").c_str(),
                c.mibPerSecond, c.cpuMsPerMib, c.peakMiB);
    std::printf("%-28s %10.1f %12.2f %10.1f\n", ("control, " + std::to_string(mib / 10) + " MiB").c_str(),
                small.mibPerSecond, small.cpuMsPerMib, small.peakMiB);
    const double speedRatio = k.mibPerSecond > 0 ? c.mibPerSecond / k.mibPerSecond : 0;
    const double cpuRatio = k.cpuMsPerMib > 0 ? c.cpuMsPerMib / k.cpuMsPerMib : 0;
    const double growth = c.peakMiB - small.peakMiB;
    std::printf("throughput %.2fx curl (target >= 0.5x), CPU per MiB %.2fx curl (target <= 3x), "
                "peak memory %+.1f MiB from %lld to %lld MiB (target: under 8 MiB)\n",
                speedRatio, cpuRatio, growth, static_cast<long long>(mib / 10), static_cast<long long>(mib));
    const bool met = complete && speedRatio >= 0.5 && cpuRatio <= 3.0 && growth < 8.0;
    std::printf("%s\n", !complete ? "INCOMPLETE: a download did not bring the whole file" : met ? "MET" : "NOT MET");
    return met ? 0 : 1;
}
