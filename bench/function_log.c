/* Loaded into a program built with -finstrument-functions (LD_PRELOAD): notes
 * every function of the program entered from FUNCTION_LOG_FROM seconds after
 * its start, and at FUNCTION_LOG_AT seconds writes their addresses (offsets
 * from the program's load address, one a line in hexadecimal) to
 * FUNCTION_LOG_OUT. Used by steady_functions.sh. */
#define _GNU_SOURCE
#include <link.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define SLOTS (1u << 20)
static _Atomic uintptr_t seen[SLOTS];
static _Atomic unsigned calls;
static double from = 30, at = 1e9;
static int noting, written;
static struct timespec start;

static double elapsed(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)(t.tv_sec - start.tv_sec) + (double)(t.tv_nsec - start.tv_nsec) / 1e9;
}

__attribute__((constructor)) static void begin(void) {
    clock_gettime(CLOCK_MONOTONIC, &start);
    const char *f = getenv("FUNCTION_LOG_FROM"), *a = getenv("FUNCTION_LOG_AT");
    if (f) from = atof(f);
    if (a) at = atof(a);
}

static void write_log(void) {
    const char *out = getenv("FUNCTION_LOG_OUT");
    FILE *file = out ? fopen(out, "w") : NULL;
    if (!file) return;
    const uintptr_t base = (uintptr_t)_r_debug.r_map->l_addr; /* the program itself */
    for (unsigned i = 0; i < SLOTS; i++)
        if (seen[i]) fprintf(file, "%lx\n", (unsigned long)(seen[i] - base));
    fclose(file);
}

void __cyg_profile_func_enter(void *fn, void *site) {
    (void)site;
    /* The clock is read once every 1024 calls. */
    if ((atomic_fetch_add(&calls, 1) & 1023) == 0) {
        const double now = elapsed();
        noting = now >= from;
        if (!written && now >= at) {
            written = 1;
            write_log();
        }
    }
    if (!noting) return;
    const uintptr_t v = (uintptr_t)fn;
    for (unsigned h = (unsigned)((v >> 4) * 2654435761u) & (SLOTS - 1);; h = (h + 1) & (SLOTS - 1)) {
        uintptr_t cur = atomic_load(&seen[h]);
        if (cur == v) return;
        if (cur == 0 && atomic_compare_exchange_strong(&seen[h], &cur, v)) return;
        if (cur == v) return;
    }
}

void __cyg_profile_func_exit(void *fn, void *site) {
    (void)fn;
    (void)site;
}
