#!/usr/bin/env bash
# CPU use of the program over a long run with the speed tray icon on and a real
# tray host (run by hand):
#   bench/pellor_cpu.sh [seconds]        (default 600: ten minutes)
# Starts a private X server with trayer, the traffic service and pellor on a
# temporary store and data folder (the histogram speed icon chosen), then
# measures pellor's CPU time. It passes below 0.5 % of one core.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-600}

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

start_xvfb "$WORK/display"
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

measure_cpu "$PID" pellor "$SECONDS_TO_RUN" 0.5 "The program" "$WORK/pellor.err"
cpu_verdict
