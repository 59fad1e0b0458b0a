/* Starts a program and tells how long it took to map its first window whose
 * name holds a given text (used by bench/startup.sh, run by hand):
 *   mapwait TEXT [--line FILE LINE] PROGRAM [ARGUMENTS...]
 * Prints "<pid> <milliseconds> <cpu milliseconds> <queued milliseconds>
 * <line milliseconds> <line cpu milliseconds> <cpu milliseconds 2 s after>"
 * and leaves the program running: the time from start to the window mapped,
 * the CPU time the whole process used by then (its CPU clock: every thread,
 * ended ones included) and the time its threads still running waited for a
 * CPU while ready to run; then, with --line, the time from start until FILE
 * holds a line containing LINE (the program's own trace of a piece of work
 * done) and the CPU time used by then ("-" for both without --line); and the
 * CPU time used by two seconds after the mapping. The rest of the wall time
 * is spent blocked (waiting on a peer, a file or another thread). Ends with
 * 1 when no such window is mapped or no such line written within 30 s, or
 * the program ends first. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* CPU time of process pid so far (its CPU clock, which keeps the time of
 * threads that have ended) and the run-queue wait of its live threads, in
 * milliseconds (the wait is zero when the kernel keeps no scheduler
 * statistics). */
static void thread_times(pid_t pid, double *cpu, double *queued) {
    char path[64];
    double threads = 0;
    *cpu = *queued = 0;
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR *dir = opendir(path);
    if (!dir)
        return;
    struct dirent *d;
    while ((d = readdir(dir)) != NULL) {
        if (d->d_name[0] == '.')
            continue;
        char file[320];
        snprintf(file, sizeof file, "/proc/%d/task/%s/schedstat", (int)pid, d->d_name);
        FILE *f = fopen(file, "r");
        if (!f)
            continue;
        unsigned long long run = 0, wait = 0;
        if (fscanf(f, "%llu %llu", &run, &wait) == 2) {
            threads += run / 1e6;
            *queued += wait / 1e6;
        }
        fclose(f);
    }
    closedir(dir);
    clockid_t clock;
    struct timespec t;
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
        *cpu = t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    else
        *cpu = threads;
}

/* True when the window or one of its children carries a name holding text. */
static int named(Display *dpy, Window w, const char *text, int depth) {
    char *name = NULL;
    if (XFetchName(dpy, w, &name) && name) {
        const int found = strstr(name, text) != NULL;
        XFree(name);
        if (found)
            return 1;
    }
    if (depth > 0) {
        Window root, parent, *children = NULL;
        unsigned int n = 0;
        if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                if (named(dpy, children[i], text, depth - 1)) {
                    XFree(children);
                    return 1;
                }
            if (children)
                XFree(children);
        }
    }
    return 0;
}

static int ignore_errors(Display *dpy, XErrorEvent *e) {
    (void)dpy;
    (void)e;
    return 0;
}

/* True when the file holds text. */
static int file_holds(const char *path, const char *text) {
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    char line[4096];
    int found = 0;
    while (!found && fgets(line, sizeof line, f))
        found = strstr(line, text) != NULL;
    fclose(f);
    return found;
}

/* Waits until the file holds text, watching its folder for writes; the
 * program's end or the limit (milliseconds from start) ends the wait with 0. */
static int wait_for_line(pid_t pid, const char *path, const char *text, double start, double limit) {
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", path);
    char *slash = strrchr(folder, '/');
    if (slash)
        *slash = 0;
    else
        snprintf(folder, sizeof folder, ".");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return 0;
    inotify_add_watch(watch, folder, IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    int found = file_holds(path, text);
    while (!found && now_ms() - start < limit) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        struct pollfd p = {watch, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
            found = file_holds(path, text);
        }
    }
    close(watch);
    return found;
}

int main(int argc, char **argv) {
    const char *lineFile = NULL, *lineText = NULL;
    if (argc >= 5 && strcmp(argv[2], "--line") == 0) {
        lineFile = argv[3];
        lineText = argv[4];
        /* The program's arguments follow the option. */
        argv[4] = argv[1];
        argv += 3;
        argc -= 3;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: mapwait TEXT [--line FILE LINE] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "mapwait: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        /* Our output is read to its end: the program must not hold it. */
        close(ConnectionNumber(dpy));
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    while (now_ms() - start < 30000) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "mapwait: %s ended before mapping a window\n", argv[2]);
            return 1;
        }
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && named(dpy, e.xmap.window, argv[1], 2)) {
                const double elapsed = now_ms() - start;
                double cpu, queued, lineCpu = 0, lineQueued, laterCpu, laterQueued;
                thread_times(pid, &cpu, &queued);
                char lineFigures[64] = "- -";
                if (lineFile) {
                    if (!wait_for_line(pid, lineFile, lineText, start, 30000)) {
                        fprintf(stderr, "mapwait: no line \"%s\" in %s within 30 s\n", lineText, lineFile);
                        kill(pid, SIGTERM);
                        return 1;
                    }
                    const double lineMs = now_ms() - start;
                    thread_times(pid, &lineCpu, &lineQueued);
                    snprintf(lineFigures, sizeof lineFigures, "%.1f %.1f", lineMs, lineCpu);
                }
                const double later = elapsed + 2000 - (now_ms() - start);
                if (later > 0)
                    usleep((useconds_t)(later * 1000));
                thread_times(pid, &laterCpu, &laterQueued);
                printf("%d %.1f %.1f %.1f %s %.1f\n", (int)pid, elapsed, cpu, queued, lineFigures, laterCpu);
                return 0;
            }
        }
        poll(&p, 1, 20);
    }
    fprintf(stderr, "mapwait: no window named \"%s\" within 30 s\n", argv[1]);
    kill(pid, SIGTERM);
    return 1;
}
