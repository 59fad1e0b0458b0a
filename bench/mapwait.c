/* Starts a program and tells how long it took to map its first window whose
 * name holds a given text, and when its start was over (used by
 * bench/startup.sh, run by hand):
 *   mapwait TEXT PROGRAM [ARGUMENTS...]
 * Prints "<pid> <milliseconds> <cpu milliseconds> <queued milliseconds>
 * <end milliseconds> <end cpu milliseconds> <cpu milliseconds 2 s after>"
 * and leaves the program running: the time from start to the window mapped,
 * the CPU time the whole process used by then (its CPU clock: every thread,
 * ended ones included) and the time its threads still running waited for a
 * CPU while ready to run; then the end of its start: the time and the CPU
 * time at which its CPU clock last moved before standing still for 250 ms
 * after the mapping (the work of the start done, whatever it traces; "- -"
 * when the clock kept moving for 10 s); and the CPU time used by two
 * seconds after the mapping. The rest of the wall time is spent blocked
 * (waiting on a peer, a file or another thread). Ends with 1 when no such
 * window is mapped within 30 s, or the program ends first. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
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

/* The CPU clock of process pid in milliseconds (every thread, ended ones
 * included); -1 when it cannot be read. */
static double cpu_now(pid_t pid) {
    clockid_t clock;
    struct timespec t;
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    return -1;
}

/* Follows the process's CPU clock from now on until it has not moved for
 * quiet_ms: the work that started it has ended. Sets *end_ms (from start)
 * and *end_cpu to the time and CPU clock of its last move; 0 when the
 * clock keeps moving until limit (milliseconds from start) or the program
 * ends. */
static int wait_until_quiet(pid_t pid, double start, double quiet_ms, double limit, double *end_ms,
                            double *end_cpu) {
    double last_cpu = cpu_now(pid), last_move = now_ms();
    while (now_ms() - start < limit) {
        usleep(2000);
        const double cpu = cpu_now(pid);
        const double t = now_ms();
        if (cpu < 0)
            return 0;
        if (cpu != last_cpu) {
            last_cpu = cpu;
            last_move = t;
        } else if (t - last_move >= quiet_ms) {
            *end_ms = last_move - start;
            *end_cpu = last_cpu;
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: mapwait TEXT PROGRAM [ARGUMENTS...]\n");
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
                double cpu, queued, laterCpu, laterQueued;
                thread_times(pid, &cpu, &queued);
                char endFigures[64] = "- -";
                double endMs, endCpu;
                if (wait_until_quiet(pid, start, 250, elapsed + 10000, &endMs, &endCpu))
                    snprintf(endFigures, sizeof endFigures, "%.1f %.1f", endMs, endCpu);
                const double later = elapsed + 2000 - (now_ms() - start);
                if (later > 0)
                    usleep((useconds_t)(later * 1000));
                thread_times(pid, &laterCpu, &laterQueued);
                printf("%d %.1f %.1f %.1f %s %.1f\n", (int)pid, elapsed, cpu, queued, endFigures, laterCpu);
                return 0;
            }
        }
        poll(&p, 1, 20);
    }
    fprintf(stderr, "mapwait: no window named \"%s\" within 30 s\n", argv[1]);
    kill(pid, SIGTERM);
    return 1;
}
