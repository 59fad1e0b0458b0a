#!/usr/bin/env bash
# Disk writes and CPU of pellor-trafficd (run by hand):
#   bench/trafficd_io.sh [seconds]         (default 300: five minutes)
# Two services run side by side on this machine's real traffic, each with its
# own temporary store and data folder on the disk: one with a runtime folder
# on a memory file system (the per-second figures in the live store), one
# without (every value in the disk store, as a machine without
# $XDG_RUNTIME_DIR has it). When bwm-ng is installed it samples once a second
# beside them for comparison. Reported: bytes written to the disk per minute
# (/proc/PID/io write_bytes) and CPU as a share of one core (the scheduler's
# exact count, as the other CPU scripts take it: cpu_common.sh), measured after
# the first minute: a service's first saves allocate the state file's
# blocks and make the store file (some 100 KB once); the steady state is
# what the disk sees for days. The
# writes of the whole run, from five seconds after the start, are reported
# beside them. It passes when the service with a runtime folder writes no
# more than 8 KB a minute in the steady state.
#   BUILD_DIR   the build folder (default build/)
#   WORK_DIR    where the temporary stores go (default: the build folder; it
#               must be on a disk, not a memory file system)
#   PIN_CPU     the CPU every measured program runs on, so they compare on
#               the same core's caches and clock (default: the last one;
#               "none" lets the scheduler place them)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-300}
LIMIT_KB_PER_MIN=8

if [ ! -x "$SERVICE" ]; then
  echo "Build pellor-trafficd first: $SERVICE is missing." >&2
  exit 1
fi

PIN=()
PIN_CPU=${PIN_CPU:-$(($(nproc) - 1))}
if [ "$PIN_CPU" != none ] && command -v taskset >/dev/null; then
  PIN=(taskset -c "$PIN_CPU")
  echo "Every measured program runs on CPU $PIN_CPU."
fi

WORK=$(mktemp -d "${WORK_DIR:-$BUILD_DIR}/trafficd-io.XXXXXX")
RUNTIME=$(mktemp -d /dev/shm/trafficd-io-run.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK" "$RUNTIME"
}
trap cleanup EXIT

mkdir -p "$WORK/live" "$WORK/disk"
VONDREL_REGISTRY=$WORK/live/registry.sqlite XDG_DATA_HOME=$WORK/live/data XDG_RUNTIME_DIR=$RUNTIME \
  "${PIN[@]}" "$SERVICE" 2>"$WORK/live/stderr" &
LIVE=$!
PIDS+=("$LIVE")
env -u XDG_RUNTIME_DIR VONDREL_REGISTRY=$WORK/disk/registry.sqlite XDG_DATA_HOME=$WORK/disk/data \
  "${PIN[@]}" "$SERVICE" 2>"$WORK/disk/stderr" &
DISK=$!
PIDS+=("$DISK")
BWM=
if command -v bwm-ng >/dev/null; then
  "${PIN[@]}" bwm-ng -o csv -t 1000 -c 0 >/dev/null 2>&1 &
  BWM=$!
  PIDS+=("$BWM")
fi

written() { awk '/^write_bytes:/ {print $2}' "/proc/$1/io"; }

sleep "$WARMUP"
declare -A W0 C0 WS
for pid in "${PIDS[@]}"; do WS[$pid]=$(written "$pid"); done
TS=$(date +%s%N)
echo "Warming up for a minute, then measuring for $SECONDS_TO_RUN s..."
sleep $((65 - WARMUP))
still_running "$LIVE" "The service with a runtime folder" "$WORK/live/stderr"
still_running "$DISK" "The service without a runtime folder" "$WORK/disk/stderr"
for pid in "${PIDS[@]}"; do
  W0[$pid]=$(written "$pid")
  C0[$pid]=$(cpu_sample "$pid")
done
T0=$(date +%s%N)
sleep "$SECONDS_TO_RUN"
T1=$(date +%s%N)

report() { # pid name
  local now w c
  now=$(written "$1")
  w=$((now - W0[$1]))
  c=$(cpu_between "${C0[$1]}" "$(cpu_sample "$1")")
  awk -v w="$w" -v all=$((now - WS[$1])) -v c="$c" -v t=$((T1 - T0)) -v ta=$((T1 - TS)) -v name="$2" 'BEGIN {
    printf "%-44s %8.1f KB/min written (%.1f with the first minute)  CPU %.4f %% of one core\n", name,
      w / 1024 / (t / 6e10), all / 1024 / (ta / 6e10), 100 * c / t
  }'
}
report "$LIVE" "pellor-trafficd, live store in the runtime folder"
report "$DISK" "pellor-trafficd, no runtime folder"
[ -n "$BWM" ] && report "$BWM" "bwm-ng, one sample a second"
grep -i "cannot" "$WORK"/*/stderr >&2 || true

awk -v w=$(($(written "$LIVE") - W0[$LIVE])) -v t=$((T1 - T0)) -v limit=$LIMIT_KB_PER_MIN 'BEGIN {
  exit (w / 1024 / (t / 6e10) <= limit ? 0 : 1)
}' && { echo "PASS"; exit 0; }
echo "FAIL"
exit 1
