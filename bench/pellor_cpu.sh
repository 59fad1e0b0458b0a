#!/usr/bin/env bash
# CPU use of the program over a long run with the speed tray icon on and a real
# tray host (run by hand):
#   bench/pellor_cpu.sh [seconds]        (default 600: ten minutes)
# Starts a private X server with trayer, the traffic service and pellor on a
# temporary store and data folder (the histogram speed icon chosen), then
# measures pellor's CPU time. It passes below 0.5 % of one core.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-600}
WARMUP=5

for p in "$PELLOR" "$SERVICE"; do
  [ -x "$p" ] || { echo "Build first: $p is missing." >&2; exit 1; }
done
for t in Xvfb trayer sqlite3; do
  command -v "$t" >/dev/null || { echo "$t is needed." >&2; exit 1; }
done

WORK=$(mktemp -d)
cleanup() {
  for p in ${PID:-} ${SERVICE_PID:-} ${TRAYER_PID:-} ${XVFB_PID:-}; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

exec 3> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$WORK/display")
trayer --edge top --align right --widthtype request --height 22 >/dev/null 2>&1 &
TRAYER_PID=$!

export VONDREL_REGISTRY=$WORK/registry.sqlite XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config
mkdir -p "$WORK/data" "$WORK/config"
"$SERVICE" 2>"$WORK/service.err" &
SERVICE_PID=$!
sleep 1
sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Account','Provider','Other');
  INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Graph','DUTrayIcon','1');
  INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','MinToTray','1');"
"$PELLOR" 2>"$WORK/pellor.err" &
PID=$!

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
kill -0 "$PID" 2>/dev/null || { echo "The program ended early:" >&2; cat "$WORK/pellor.err" >&2; exit 1; }
start_cpu=$(cpu_ns)
start_time=$(date +%s%N)
echo "Measuring pellor (pid $PID) for $SECONDS_TO_RUN s..."
sleep "$SECONDS_TO_RUN"
end_cpu=$(cpu_ns)
end_time=$(date +%s%N)
awk -v c=$((end_cpu - start_cpu)) -v t=$((end_time - start_time)) 'BEGIN {
  pct = 100 * c / t
  printf "CPU: %.3f s over %.1f s = %.4f %% of one core (limit 0.5 %%)\n", c / 1e9, t / 1e9, pct
  exit (pct < 0.5 ? 0 : 1)
}' && status=0 || status=$?
[ "$status" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$status"
