#!/usr/bin/env bash
# Memory of the program over a long run with the speed tray icon changing every
# second (run by hand):
#   bench/pellor_soak.sh [seconds]         (default 600: ten minutes per icon)
# Starts a private X server with trayer, the traffic service on a made-up
# /proc/net/dev whose counters grow by a different amount every second (so the
# speed icon changes every second), and the program with its window shown, on
# a temporary store and data folder. It runs once with each speed icon (the
# histogram, then the meter). For each run it reports the resident set one
# minute after start, and its growth over the soak that follows. It passes
# when the resident set one minute after start stays under 32 MB and grows by
# less than 1 MB over each soak.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
# A desktop has a session bus; without one the program would start a bus of
# its own on the way.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-600}
START_LIMIT_KB=$((32 * 1024))
GROWTH_LIMIT_KB=1024

require_built "$PELLOR" "$SERVICE"
require_tools Xvfb trayer sqlite3

WORK=$(mktemp -d)
PIDS=()
stop_all() {
  local p
  for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PIDS=()
}
cleanup() {
  stop_all
  [ -n "${XVFB_PID:-}" ] && kill -TERM "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb "$WORK/display"

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# The resident set split: the process's own memory (heap, stacks, copied
# library data) against the pages of the program and library files it maps.
rss_split() {
  awk '/^RssAnon:/ {a = $2} /^RssFile:/ {f = $2} /^RssShmem:/ {s = $2}
       END {printf "anonymous %.1f MB, program and library files %.1f MB, shared memory %.1f MB", a / 1024, f / 1024, s / 1024}' \
    "/proc/$1/status"
}

# The made-up counters: eth0 grows by a different amount every second.
ROOT=$WORK/sysroot
mkdir -p "$ROOT/proc/net" "$ROOT/proc/sys/kernel/random" "$ROOT/sys/class/net/eth0"
echo soak-boot > "$ROOT/proc/sys/kernel/random/boot_id"
echo 1 > "$ROOT/sys/class/net/eth0/type"
echo 2 > "$ROOT/sys/class/net/eth0/ifindex"
feed_counters() {
  local rx=0 tx=0
  while :; do
    rx=$((rx + RANDOM * 40)) tx=$((tx + RANDOM * 4))
    printf 'Inter-|   Receive                                                |  Transmit\n face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n  eth0: %d 100 0 0 0 0 0 0 %d 100 0 0 0 0 0 0\n' \
      "$rx" "$tx" > "$ROOT/proc/net/dev.new"
    mv "$ROOT/proc/net/dev.new" "$ROOT/proc/net/dev"
    sleep 1
  done
}

STATUS=0
soak() { # icon-setting name
  local run=$WORK/run-$1 pid t0 start end
  mkdir -p "$run/data" "$run/config"
  export VONDREL_REGISTRY=$run/registry.sqlite XDG_DATA_HOME=$run/data XDG_CONFIG_HOME=$run/config
  export VONDREL_NO_SERVICE_START=1
  trayer --edge top --align right --widthtype request --height 22 >/dev/null 2>&1 &
  PIDS+=($!)
  feed_counters &
  PIDS+=($!)
  VONDREL_SYSROOT=$ROOT "$SERVICE" 2>"$run/service.err" &
  PIDS+=($!)
  sleep 1
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Account','Provider','Other');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Graph','DUTrayIcon','$1');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Hosts','Server','127.0.0.1:9');"
  # (The program's own server is a closed port on loopback: the update check
  # at start stays on this machine.)
  t0=$(date +%s)
  "$PELLOR" 2>"$run/pellor.err" &
  pid=$!
  PIDS+=("$pid")
  sleep 60
  still_running "$pid" "The program" "$run/pellor.err"
  start=$(rss_kb "$pid")
  echo "$2: RSS one minute after start: $((start / 1024)).$(((start % 1024) * 10 / 1024)) MB ($(rss_split "$pid")); soaking for $SECONDS_TO_RUN s..."
  local step=$((SECONDS_TO_RUN / 10)) i
  [ "$step" -gt 0 ] || step=1
  for ((i = step; i <= SECONDS_TO_RUN; i += step)); do
    sleep "$step"
    still_running "$pid" "The program" "$run/pellor.err"
    echo "  +${i}s: RSS $(rss_kb "$pid") kB"
  done
  end=$(rss_kb "$pid")
  echo "$2: RSS $start kB -> $end kB (growth $((end - start)) kB over $SECONDS_TO_RUN s)"
  [ "$start" -lt "$START_LIMIT_KB" ] || STATUS=1
  [ $((end - start)) -lt "$GROWTH_LIMIT_KB" ] || STATUS=1
  stop_all
}

soak 1 "Histogram icon"
soak 2 "Meter icon"
[ "$STATUS" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$STATUS"
