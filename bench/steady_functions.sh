#!/usr/bin/env bash
# Makes src/app/steady_functions.txt, the functions the tray program runs in
# its steady work, which the link puts together (vondrel_program ORDER in
# cmake/Vondrel.cmake). Run by hand after a change to what the program does
# every second:
#   bench/steady_functions.sh
# Builds the program with -finstrument-functions in build-steady/, runs it as
# the measuring scripts do (a private desktop, a session bus, counters that
# move) twice: the histogram icon with the window in the tray, and the meter
# icon with the window shown; notes every function entered from 25 s after
# the start (before the heap the start freed is given back at 30 s) to 120 s, and
# writes their names as the compiler gives them, sorted.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
with_session_bus "$0" "$@"
TREE=$ROOT/build-steady
OUT=$ROOT/src/app/steady_functions.txt
require_tools Xvfb openbox trayer sqlite3 python3 xprop gcc nm

cmake -G Ninja -S "$ROOT" -B "$TREE" -DCMAKE_BUILD_TYPE=Release -DVONDREL_UNITY=ON -DVONDREL_TESTS=OFF \
  -DVONDREL_BENCH=OFF -DCMAKE_CXX_FLAGS=-finstrument-functions >/dev/null
cmake --build "$TREE" --target pellor pellor-trafficd >/dev/null
WORK=$(mktemp -d)
trap 'kill ${PIDS[*]:-} ${HTTPS_PID:-} ${DESKTOP_PIDS[*]:-} 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"' EXIT
gcc -O2 -shared -fPIC -o "$WORK/libfunction_log.so" "$ROOT/bench/function_log.c"
start_desktop "$WORK"
start_https "$WORK"
export XDG_RUNTIME_DIR=$(make_runtime_dir "$WORK/run") VONDREL_NO_SERVICE_START=1

record() { # icon-setting minimized-to-tray log
  local run=$WORK/run-$1
  mkdir -p "$run/data" "$run/config"
  export VONDREL_REGISTRY=$run/registry.sqlite XDG_DATA_HOME=$run/data XDG_CONFIG_HOME=$run/config
  PIDS=()
  "$TREE/src/trafficd/pellor-trafficd" 2>"$run/service.err" &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$VONDREL_REGISTRY" ] && break; sleep 0.1; done
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Account','Provider','Other');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Graph','DUTrayIcon','$1');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','MinToTray','$2');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Hosts','Server','127.0.0.1:$HTTPS_PORT');"
  FUNCTION_LOG_FROM=25 FUNCTION_LOG_AT=120 FUNCTION_LOG_OUT=$3 LD_PRELOAD=$WORK/libfunction_log.so \
    "$TREE/src/app/pellor" 2>"$run/pellor.err" &
  PIDS+=($!)
  for _ in $(seq 1500); do [ -s "$3" ] && break; sleep 0.1; done
  [ -s "$3" ] || { echo "no log from the program (icon $1)" >&2; exit 1; }
  kill -TERM "${PIDS[@]}"
  wait "${PIDS[@]}" 2>/dev/null || true
}
record 1 1 "$WORK/histogram.log"
record 2 0 "$WORK/meter.log"

# Offsets to names through the program's symbol table.
python3 - "$TREE/src/app/pellor" "$WORK/histogram.log" "$WORK/meter.log" >"$OUT" <<'PY'
import subprocess, sys
names = {}
for line in subprocess.run(["nm", "--defined-only", sys.argv[1]], capture_output=True, text=True, check=True).stdout.splitlines():
    f = line.split()
    if len(f) == 3 and f[1] in "tTwW":
        names.setdefault(int(f[0], 16), f[2])
found = set()
for log in sys.argv[2:]:
    found |= {names[int(l, 16)] for l in open(log) if l.strip() and int(l, 16) in names}
print("\n".join(sorted(found)))
PY
echo "$(wc -l <"$OUT") functions written to $OUT"
