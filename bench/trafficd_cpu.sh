#!/usr/bin/env bash
# CPU use of pellor-trafficd over a long run (run by hand):
#   bench/trafficd_cpu.sh [seconds]        (default 600: ten minutes)
# The service counts this machine's real traffic, but into a temporary store
# and data folder, so the user's own figures are not touched. It passes when
# the service used less than 0.1 % of one core.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-600}
WARMUP=5

if [ ! -x "$SERVICE" ]; then
  echo "Build pellor-trafficd first: $SERVICE is missing." >&2
  exit 1
fi

WORK=$(mktemp -d)
cleanup() {
  [ -n "${PID:-}" ] && kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

VONDREL_REGISTRY=$WORK/registry.sqlite XDG_DATA_HOME=$WORK/data "$SERVICE" 2>"$WORK/stderr" &
PID=$!

# CPU time of the process in nanoseconds (scheduler statistics, else clock ticks).
cpu_ns() {
  if [ -r "/proc/$PID/schedstat" ]; then
    awk '{print $1}' "/proc/$PID/schedstat"
  else
    local hz
    hz=$(getconf CLK_TCK)
    awk -v hz="$hz" '{sub(/^.*\) /, ""); printf "%.0f\n", ($12 + $13) * 1e9 / hz}' "/proc/$PID/stat"
  fi
}

sleep "$WARMUP"
kill -0 "$PID" 2>/dev/null || { echo "The service ended early:" >&2; cat "$WORK/stderr" >&2; exit 1; }
start_cpu=$(cpu_ns)
start_time=$(date +%s%N)
echo "Measuring pellor-trafficd (pid $PID) for $SECONDS_TO_RUN s..."
sleep "$SECONDS_TO_RUN"
kill -0 "$PID" 2>/dev/null || { echo "The service ended early:" >&2; cat "$WORK/stderr" >&2; exit 1; }
end_cpu=$(cpu_ns)
end_time=$(date +%s%N)

awk -v c=$((end_cpu - start_cpu)) -v t=$((end_time - start_time)) 'BEGIN {
  pct = 100 * c / t
  printf "CPU: %.3f s over %.1f s = %.4f %% of one core (limit 0.1 %%)\n", c / 1e9, t / 1e9, pct
  exit (pct < 0.1 ? 0 : 1)
}' && status=0 || status=$?
grep -i "cannot" "$WORK/stderr" >&2 || true
[ "$status" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$status"
