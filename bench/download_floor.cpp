// The floor a Qt program that downloads with libcurl stands on, for
// bench_nettools_download: a Qt application (offscreen) that downloads one
// address into a file with libcurl's easy interface, with a time limit and a
// stall limit, and nothing else: it links Qt's widgets and libcurl alone, so
// what the download control's process costs above it is the program's own.
//
//   download_floor address file time-limit-ms
//
// Prints one line: the bytes received (-1 on a failure), the transfer's
// seconds (libcurl's), and the CPU seconds of the download alone, to main
// (loading the libraries) and of the toolkit's start.
#include "fetch_report.h"

#include <curl/curl.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

size_t writeToFile(char *data, size_t size, size_t count, void *file) {
    return std::fwrite(data, size, count, static_cast<FILE *>(file));
}

} // namespace

int main(int argc, char **argv) {
    rusage atMain{}, started{};
    ::getrusage(RUSAGE_SELF, &atMain);
    if (argc != 4)
        return 2;
    const char *url = argv[1];
    const char *target = argv[2];
    const long timeLimitMs = std::atol(argv[3]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::getrusage(RUSAGE_SELF, &started);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    FILE *file = std::fopen(target, "wb");
    if (!file)
        return 1;
    ::curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL *h = ::curl_easy_init();
    ::curl_easy_setopt(h, CURLOPT_URL, url);
    ::curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    ::curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
    ::curl_easy_setopt(h, CURLOPT_WRITEDATA, file);
    ::curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeLimitMs);
    ::curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    ::curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    const CURLcode result = ::curl_easy_perform(h);
    double seconds = 0;
    curl_off_t bytes = 0;
    ::curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &seconds);
    ::curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    ::curl_easy_cleanup(h);
    ::curl_global_cleanup();
    const bool ok = std::fclose(file) == 0 && result == CURLE_OK;
    ::getrusage(RUSAGE_SELF, &after);
    fetchreport::print(ok ? int64_t(bytes) : -1, seconds, atMain, started, before, after);
    return ok ? 0 : 1;
}
