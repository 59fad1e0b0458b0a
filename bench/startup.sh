#!/usr/bin/env bash
# Start-up time and memory of the program beside gkrellm (run by hand):
#   bench/startup.sh [rounds]              (default 10)
# Starts a private X server with openbox and trayer and times, round after round and
# alternating, the program with a one-day traffic log, the program with a
# ten-year traffic log and gkrellm (when installed; skipped otherwise) from
# start to their main window mapped. Each program then runs two more seconds
# and its resident set is read. Reported: the median and the fastest time, the
# median CPU time the whole process used up to the mapping (its CPU clock:
# every thread, ended ones included), the
# median time they waited for a CPU, the rest of the wall time as time spent
# blocked (waiting on the X server, the bus, a file or another thread; CPU
# time spent in parallel threads counts against it, so it can go below zero)
# and the median resident set of each, then the median of the paired
# differences (each round's ten-year start minus its one-day start). It
# passes when the ten-year log costs no more than 5 ms over the one-day log
# (paired) and, with gkrellm installed, the
# program starts no slower than gkrellm.
#   BUILD_DIR     the build folder (default build/)
#   COMPARE_DIR   another build folder whose program is timed too, with the
#                 one-day log in the same rounds (to measure a change)
set -euo pipefail
# A desktop has a session bus; without one the program would start a bus of
# its own on the way.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
PELLOR=$BUILD_DIR/src/app/pellor
ROUNDS=${1:-10}

COMPARE=${COMPARE_DIR:+$COMPARE_DIR/src/app/pellor}
require_built "$PELLOR" ${COMPARE:+"$COMPARE"}
require_tools Xvfb openbox trayer xprop sqlite3 cc

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

cc -O2 -o "$WORK/mapwait" "$ROOT/bench/mapwait.c" -lX11 ||
  { echo "mapwait cannot be built (libx11-dev is needed)." >&2; exit 1; }

# A desktop: a window manager (openbox) and a tray host (trayer).
start_desktop "$WORK"
PIDS+=("${DESKTOP_PIDS[@]}")
export VONDREL_NO_SERVICE_START=1
mkdir -m 0700 "$WORK/run"
export XDG_RUNTIME_DIR=$WORK/run

# A store and data folder with a traffic log of the given number of days.
make_profile() { # folder days
  mkdir -p "$1/data/Vondrel" "$1/config"
  # One process writes every line: the date of each day is worked out here
  # (days since 1970 to the civil date), not asked of date(1).
  awk -v days="$2" 'BEGIN {
    first = int(1700000000 / 86400) - days
    for (i = 0; i < days; i++) {
      z = first + i + 719468
      era = int(z / 146097); doe = z - era * 146097
      yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
      doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100)); mp = int((5 * doy + 2) / 153)
      dd = doy - int((153 * mp + 2) / 5) + 1; mm = mp < 10 ? mp + 3 : mp - 9; yy = yoe + era * 400 + (mm <= 2)
      d = sprintf("%02d/%02d/%04d", dd, mm, yy)
      up = 50 + (i * 37) % 400; down = 500 + (i * 91) % 4000
      printf "%s;%d.%02d;%d.%02d;%d.%02d\r\n", d, up, i % 100, down, (i * 7) % 100, up + down, (i + (i * 7)) % 100
    }
  }' > "$1/data/Vondrel/PELLOR-TrafficMonitor.log"
  sqlite3 "$1/registry.sqlite" "CREATE TABLE IF NOT EXISTS registry(hive TEXT NOT NULL, key TEXT NOT NULL COLLATE NOCASE,
      name TEXT NOT NULL COLLATE NOCASE, data TEXT NOT NULL, PRIMARY KEY(hive, key, name));
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Account','Provider','Other');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Hosts','Server','127.0.0.1:9');"
  # (The program's own server is a closed port on loopback: the update check
  # at start stays on this machine.)
}
echo "Writing the traffic logs..."
make_profile "$WORK/day" 1
make_profile "$WORK/decade" 3650

# run NAME TEXT COMMAND...: one start; appends "ms rss_kb cpu_ms queued_ms"
# to $WORK/times-NAME.
run() {
  local name=$1 text=$2 out pid ms cpu queued rss
  shift 2
  out=$("$WORK/mapwait" "$text" "$@") || { echo "$name did not start." >&2; return 1; }
  read -r pid ms cpu queued <<< "$out"
  sleep 2
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -TERM "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  echo "$ms $rss $cpu $queued" >> "$WORK/times-$name"
}

GKRELLM=
if command -v gkrellm >/dev/null; then
  GKRELLM=gkrellm
  mkdir -p "$WORK/gkhome"
  # Its first start shows an introduction; that one is not counted.
  HOME=$WORK/gkhome run warmup gkrellm gkrellm || true
else
  echo "gkrellm is not installed: timing the program alone."
fi
HOME_SAVED=$HOME
for ((i = 1; i <= ROUNDS; i++)); do
  echo "Round $i of $ROUNDS"
  run day Vondrel env VONDREL_REGISTRY="$WORK/day/registry.sqlite" XDG_DATA_HOME="$WORK/day/data" \
    XDG_CONFIG_HOME="$WORK/day/config" "$PELLOR"
  run decade Vondrel env VONDREL_REGISTRY="$WORK/decade/registry.sqlite" XDG_DATA_HOME="$WORK/decade/data" \
    XDG_CONFIG_HOME="$WORK/decade/config" "$PELLOR"
  [ -n "$COMPARE" ] && run compare Vondrel env VONDREL_REGISTRY="$WORK/day/registry.sqlite" \
    XDG_DATA_HOME="$WORK/day/data" XDG_CONFIG_HOME="$WORK/day/config" "$COMPARE"
  [ -n "$GKRELLM" ] && HOME=$WORK/gkhome run gkrellm gkrellm gkrellm
  HOME=$HOME_SAVED
done

median() { # file column -> the median of that column
  awk -v c="$2" '{print $c}' "$1" | sort -n |
    awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
summary() { # file label -> prints and sets MEDIAN
  MEDIAN=$(median "$1" 1)
  local fastest rss cpu queued
  fastest=$(sort -n "$1" | head -n1 | cut -d' ' -f1)
  rss=$(median "$1" 2)
  cpu=$(median "$1" 3)
  queued=$(median "$1" 4)
  printf "%-22s median %6.1f ms  fastest %6.1f ms  CPU %6.1f ms  queued %5.1f ms  blocked %6.1f ms  RSS %5.1f MB\n" \
    "$2" "$MEDIAN" "$fastest" "$cpu" "$queued" "$(awk -v m="$MEDIAN" -v c="$cpu" -v q="$queued" 'BEGIN {print m - c - q}')" \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
}
summary "$WORK/times-day" "pellor, one-day log"
DAY=$MEDIAN
summary "$WORK/times-decade" "pellor, ten-year log"
DECADE=$MEDIAN
[ -n "$COMPARE" ] && summary "$WORK/times-compare" "compared, one-day log"
# Paired rounds: each round's ten-year start against the one-day start just
# before it, so that the load of the machine at the time falls on both.
paste -d' ' "$WORK/times-decade" "$WORK/times-day" | awk '{print $1 - $5, $3 - $7}' > "$WORK/paired"
PAIRED=$(median "$WORK/paired" 1)
printf "%-22s median %+6.1f ms wall  %+6.1f ms CPU   (target: at most +5 ms wall)\n" \
  "ten-year minus one-day" "$PAIRED" "$(median "$WORK/paired" 2)"
STATUS=0
awk -v d="$PAIRED" 'BEGIN {exit (d <= 5 ? 0 : 1)}' || STATUS=1
if [ -n "$GKRELLM" ]; then
  summary "$WORK/times-gkrellm" "gkrellm"
  echo "pellor (one-day log) / gkrellm: $(ratio "$DAY" "$MEDIAN") of its start-up time   (target: at most 1)"
  awk -v a="$DAY" -v b="$MEDIAN" 'BEGIN {exit (a <= b ? 0 : 1)}' || STATUS=1
fi
[ "$STATUS" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$STATUS"
