#!/usr/bin/env bash
# The instructions the tray program executes per second beside the bare Qt
# tray program's (bench/tray_floor), counted by valgrind's callgrind (run by
# hand):
#   bench/pellor_callgrind.sh [seconds] [warm-up]   (default 60 s counted
#                                                    after 60 s of warm-up)
# An instruction count does not move with the machine's load, as a CPU time
# does: it finds and proves a gain on a busy machine, where the CPU scripts
# (pellor_cpu.sh) give no verdict. It leaves out what the count cannot see
# (the kernel's work, cache misses, waking up), so it is no stand-in for them.
# The same private desktop, traffic and loopback server as pellor_cpu.sh; the
# program with the window hidden and the histogram speed icon, the program
# with the meter, and the floor, each run under callgrind (one at a time,
# fresh each). After the warm-up the counters are set to zero, and the
# instructions of the next seconds (every thread) are printed per second with
# the program's ratio to the floor, and each one's costliest functions
# (inclusive) for a look.
#   BUILD_DIR   the build folder (default build/)
#   PELLOR      the program counted (default: BUILD_DIR's), e.g. another
#               build's to compare
#   KEEP_DIR    a folder that keeps callgrind's files (for callgrind_annotate
#               or kcachegrind)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
with_session_bus "$0" "$@"
PELLOR=${PELLOR:-$BUILD_DIR/src/app/pellor}
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
FLOOR=$BUILD_DIR/bench/tray_floor
SECONDS_TO_RUN=${1:-60}
WARM=${2:-60}

require_built "$PELLOR" "$SERVICE" "$FLOOR"
require_tools Xvfb openbox trayer sqlite3 python3 xprop valgrind callgrind_control callgrind_annotate

start_session
echo "Network namespace: ${VONDREL_BENCH_NETNS:-none}; ${SECONDS_TO_RUN} s counted after ${WARM} s; $(load_note)."

# count NAME COMMAND...: runs the command under callgrind, zeroes its
# counters after the warm-up, counts SECONDS_TO_RUN seconds and sets
# PER_SECOND[NAME] to its instructions per second.
declare -A PER_SECOND
count() {
  local name=$1 out pid dump total
  shift
  out=$WORK/callgrind-${name// /-}
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>"$out.err" &
  pid=$!
  PIDS+=("$pid")
  sleep "$WARM"
  kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; tail "$out.err" >&2; exit 1; }
  callgrind_control -z "$pid" >/dev/null 2>&1
  sleep "$SECONDS_TO_RUN"
  callgrind_control -d "$pid" >/dev/null 2>&1
  dump=$(ls -t "$out".[0-9]* | head -n 1)
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$dump")
  PER_SECOND[$name]=$(awk -v t="$total" -v s="$SECONDS_TO_RUN" 'BEGIN {printf "%.0f", t / s}')
  printf "  %-26s %12s instructions per second\n" "$name" "${PER_SECOND[$name]}"
  callgrind_annotate --inclusive=yes "$dump" 2>/dev/null | awk '/^ *[0-9,]+ / && n++ < 16 {print "      " $0}' \
    > "$out.top" || true
  [ -z "${KEEP_DIR:-}" ] || { mkdir -p "$KEEP_DIR"; cp "$dump" "$KEEP_DIR/"; }
  stop_all
}

# program ICON-SETTING: a store and traffic service for the program with that
# speed icon, the window hidden in the tray.
program() {
  local run=$WORK/run-$1
  start_store "$run" "$1"
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','MinToTray','1');"
}

program 1
count "pellor (histogram icon)" "$PELLOR"
program 2
count "pellor (meter icon)" "$PELLOR"
count "Qt tray floor" "$FLOOR" "https://127.0.0.1:$HTTPS_PORT/"

echo "Instructions per second ($(load_note) at the end):"
for icon in histogram meter; do
  printf "  pellor (%s icon) / floor: %s\n" "$icon" "$(ratio "${PER_SECOND["pellor ($icon icon)"]}" "${PER_SECOND["Qt tray floor"]}")"
done
for f in "$WORK"/callgrind-*.top; do
  echo "Costliest functions (inclusive) of ${f##*/callgrind-}:"
  cat "$f"
done
