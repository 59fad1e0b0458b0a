# Shared by the CPU measuring scripts of this folder (sourced, not run): the
# build folder, a process's CPU time and the measured run against a limit.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
WARMUP=5

# CPU time of process $1 in nanoseconds: user plus system time of the whole
# process from its own stat, which keeps the time of threads that have ended
# (a start-up helper, a finished request) as well as the live ones. Clock
# ticks (1/CLK_TCK s): measure over tens of seconds.
cpu_ns() {
  awk -v hz="$CLK_TCK" '{sub(/^.*\) /, ""); printf "%.0f\n", ($12 + $13) * 1e9 / hz}' "/proc/$1/stat"
}
CLK_TCK=$(getconf CLK_TCK)

# Threads of process $1 and their run time in nanoseconds, one "tid ns" a
# line, from the scheduler's own count (schedstat): exact where the process
# stat above is rounded to clock ticks (10 ms, a sixth of a minute's work of
# a service that runs 1 ms a second).
thread_ns() {
  local f tid
  for f in /proc/"$1"/task/*/schedstat; do
    tid=${f%/schedstat}
    read -r ns _ < "$f" 2>/dev/null && echo "${tid##*/} $ns"
  done
}

# cpu_between START END: the CPU time in nanoseconds between two samples of
# "stat-ns" plus thread_ns lines (see cpu_sample): the threads' exact sums
# when the same threads ran throughout, else the process stat's difference
# (which keeps the time of threads that ended on the way).
cpu_sample() {
  printf '%s\n' "$(cpu_ns "$1")"
  thread_ns "$1"
}
cpu_between() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    na = split(a, la, "\n"); nb = split(b, lb, "\n")
    coarse = lb[1] - la[1]
    if (na != nb) { print coarse; exit }
    for (i = 2; i <= na; i++) { split(la[i], x, " "); start[x[1]] = x[2] }
    sum = 0
    for (i = 2; i <= nb; i++) {
      split(lb[i], y, " ")
      if (!(y[1] in start)) { print coarse; exit }
      sum += y[2] - start[y[1]]
    }
    printf "%.0f\n", sum
  }'
}

# Ends the script when process $1 is gone, showing $3 (its error output)
# under the words "$2 ended early:".
still_running() {
  kill -0 "$1" 2>/dev/null || { echo "$2 ended early:" >&2; cat "$3" >&2; exit 1; }
}

# measure_cpu PID NAME SECONDS LIMIT WHAT ERRFILE
# After the warm-up, measures the CPU time of process PID (called NAME) over
# SECONDS and prints it as a share of one core. Sets CPU_STATUS to 0 when the
# share stays below LIMIT percent, else 1. WHAT and ERRFILE as for
# still_running.
measure_cpu() {
  local pid=$1 name=$2 seconds=$3 limit=$4 what=$5 errfile=$6
  local start_cpu start_time end_cpu end_time
  sleep "$WARMUP"
  still_running "$pid" "$what" "$errfile"
  start_cpu=$(cpu_ns "$pid")
  start_time=$(date +%s%N)
  echo "Measuring $name (pid $pid) for $seconds s..."
  sleep "$seconds"
  still_running "$pid" "$what" "$errfile"
  end_cpu=$(cpu_ns "$pid")
  end_time=$(date +%s%N)
  CPU_STATUS=0
  awk -v c=$((end_cpu - start_cpu)) -v t=$((end_time - start_time)) -v limit="$limit" 'BEGIN {
    pct = 100 * c / t
    printf "CPU: %.3f s over %.1f s = %.4f %% of one core (limit %s %%)\n", c / 1e9, t / 1e9, pct, limit
    exit (pct < limit ? 0 : 1)
  }' || CPU_STATUS=$?
}

# measure_together SECONDS NAME=PID...
# Measures the CPU time of every named process over the same SECONDS of wall
# time (after the warm-up) and prints each as milliseconds of CPU per second;
# sets CPU_MS[NAME]. The time is the scheduler's exact count of the
# process's threads (cpu_between). A process that ended on the way stops the
# script. Sets START_CPU_MS[NAME] too: the process's CPU time in milliseconds
# from its start to the measured seconds' start.
declare -A CPU_MS START_CPU_MS
measure_together() {
  local seconds=$1 pair name pid t0 t1
  shift
  local -A start
  sleep "$WARMUP"
  t0=$(date +%s%N)
  for pair in "$@"; do
    name=${pair%%=*} pid=${pair#*=}
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early." >&2; exit 1; }
    start[$name]=$(cpu_sample "$pid")
    START_CPU_MS[$name]=$(( $(head -n 1 <<< "${start[$name]}") / 1000000 ))
  done
  sleep "$seconds"
  t1=$(date +%s%N)
  for pair in "$@"; do
    name=${pair%%=*} pid=${pair#*=}
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early." >&2; exit 1; }
    CPU_MS[$name]=$(awk -v c="$(cpu_between "${start[$name]}" "$(cpu_sample "$pid")")" -v t=$((t1 - t0)) \
      'BEGIN {printf "%.3f", 1000 * c / t}')
    printf "  %-34s %7s ms of CPU per second\n" "$name" "${CPU_MS[$name]}"
  done
}

# spread VALUE...: "median M (min A, max B)" of the numbers given, with
# three decimals; "-" for none. Sets SPREAD_MEDIAN to the median.
spread() {
  local out
  out=$(printf '%s\n' "$@" | grep -E '^[0-9.]+$' | sort -g | awk '{a[NR] = $1}
    END {
      if (NR == 0) {print "-"; exit}
      m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
      printf "%.3f median %.3f (min %.3f, max %.3f)\n", m, m, a[1], a[NR]
    }')
  SPREAD_MEDIAN=${out%% *}
  echo "${out#* }"
}

# pin_command: sets PIN to the command prefix that runs a program on the CPU
# PIN_CPU names (default: the last one; "none" lets the scheduler place it),
# so a program and the peer it is compared with share one core's caches and
# clock; empty when taskset is missing.
pin_command() {
  PIN=()
  PIN_CPU=${PIN_CPU:-$(($(nproc) - 1))}
  if [ "$PIN_CPU" != none ] && command -v taskset >/dev/null; then
    PIN=(taskset -c "$PIN_CPU")
    echo "Every measured program runs on CPU $PIN_CPU."
  else
    echo "The measured programs run where the scheduler puts them."
  fi
}

# load_note: the machine's load averages, to print beside a figure.
load_note() {
  awk '{printf "load %s %s %s", $1, $2, $3}' /proc/loadavg
}

# load_limit: the load above which no verdict is given, a quarter of the cores.
load_limit() {
  awk -v n="$(nproc)" 'BEGIN {print n / 4}'
}

# The highest one-minute load average seen so far (note_load samples it);
# a script calls note_load at every round.
MAX_LOAD_SEEN=0
note_load() {
  MAX_LOAD_SEEN=$(awk -v m="$MAX_LOAD_SEEN" '{print ($1 + 0 > m + 0 ? $1 : m)}' /proc/loadavg)
}

# verdict STATUS: the script's verdict and end. Above a load of a quarter of
# the cores (nproc / 4) at any round the figures measure the machine as much
# as the program (every process waits for a core, and the caches are
# shared): no verdict then (status 2), only the figures. Otherwise PASS
# (status 0) or FAIL (status 1) as STATUS says.
verdict() {
  local limit
  limit=$(load_limit)
  note_load
  if awk -v l="$MAX_LOAD_SEEN" -v m="$limit" 'BEGIN {exit !(l > m)}'; then
    echo "NO VERDICT: the load reached $MAX_LOAD_SEEN, above a quarter of the $(nproc) cores ($limit);"
    echo "run it again on a quieter machine."
    exit 2
  fi
  if [ "$1" -eq 0 ]; then echo "PASS (highest load $MAX_LOAD_SEEN)"; else echo "FAIL (highest load $MAX_LOAD_SEEN)"; fi
  exit "$1"
}

# other_cpus_command: sets PIN_OTHERS to the command prefix that keeps a
# helper (a traffic service, a fixture's writer) off the measured CPU, so it
# takes no turn there; empty when nothing is pinned or there is one CPU.
other_cpus_command() {
  PIN_OTHERS=()
  if [ "${#PIN[@]}" -gt 0 ] && [ "$(nproc)" -gt 1 ]; then
    local cpus
    cpus=$(seq 0 $(($(nproc) - 1)) | grep -vx "$PIN_CPU" | paste -sd, -)
    PIN_OTHERS=(taskset -c "$cpus")
  fi
}

# ratio A B: A / B with two decimals ("-" when B is 0 or missing).
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {if (b + 0 > 0) printf "%.2f", a / b; else printf "-"}'
}

# Prints the verdict of the last measure_cpu and ends with its status.
cpu_verdict() {
  [ "$CPU_STATUS" -eq 0 ] && echo "PASS" || echo "FAIL"
  exit "$CPU_STATUS"
}

# Starts a private X server (Xvfb) on a free display for the scripts that run
# the program, its display number written to the file $1; exports DISPLAY and
# sets XVFB_PID.
start_xvfb() {
  exec 3> "$1"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n1 "$1")
}

# Stops with a message when a built program is missing.
require_built() {
  local p
  for p in "$@"; do
    [ -x "$p" ] || { echo "Build first: $p is missing." >&2; exit 1; }
  done
}

# Stops with a message when a needed tool is not installed.
require_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "$t is needed." >&2; exit 1; }
  done
}

# make_runtime_dir FALLBACK: prints a new private folder for XDG_RUNTIME_DIR
# on a memory file system (/dev/shm), as a desktop's /run/user/UID is; the
# folder FALLBACK (made here) when there is none. The caller removes it.
make_runtime_dir() {
  local dir
  if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && dir=$(mktemp -d -p /dev/shm vondrel-run.XXXXXX); then
    chmod 0700 "$dir"
    echo "$dir"
  else
    mkdir -m 0700 "$1"
    echo "$1"
  fi
}
