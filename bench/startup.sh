#!/usr/bin/env bash
# Start-up time and memory of the program beside gkrellm (run by hand):
#   bench/startup.sh [rounds]              (default 10)
# Starts a private X server with openbox and trayer and times, round after
# round and alternating, the program with a one-day traffic log, the program
# with a ten-year traffic log and gkrellm (when installed; skipped otherwise)
# from start to their main window mapped, and the program also to its log
# view filled: the grid of the traffic log drawn with its rows, which the
# program does once its window is on screen (it traces it in its debug log,
# so the program runs with /debug). Each program then runs until two seconds
# after the mapping and its resident set is read. Reported: the median and
# the fastest time to the map, the median CPU time the whole process used up
# to the mapping (its CPU clock: every thread, ended ones included), the
# median time they waited for a CPU, the rest of the wall time as time spent
# blocked (waiting on the X server, the bus, a file or another thread; CPU
# time spent in parallel threads counts against it, so it can go below zero),
# the median time and CPU to the log view filled, the CPU used by two seconds
# after the mapping and the median resident set of each, then the medians of
# the paired differences (each round's ten-year start minus its one-day
# start) of each. The programs run on one CPU (PIN_CPU). It passes when the
# ten-year log costs no more than 5 ms over the one-day log (paired) both to
# the map and to the log view filled and, with gkrellm installed, the program
# maps its window no slower than gkrellm.
#   BUILD_DIR     the build folder (default build/)
#   COMPARE_DIR   another build folder whose program is timed too, with the
#                 one-day log in the same rounds (to measure a change)
#   PIN_CPU       the CPU the timed programs run on (default: the last one;
#                 "none" lets the scheduler place them)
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
pin_command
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

# The program's trace once its log view is drawn with its rows.
FILLED="Log view drawn"
# run NAME TEXT [--line FILE LINE] COMMAND...: one start; appends "ms rss_kb
# cpu_ms queued_ms filled_ms filled_cpu_ms cpu_2s_ms cpu_after_map_ms" to
# $WORK/times-NAME.
run() {
  local name=$1 text=$2 out pid ms cpu queued filled filledcpu later rss
  shift 2
  [ "$1" = --line ] && rm -f "$2"
  out=$("$WORK/mapwait" "$text" "$@") || { echo "$name did not start." >&2; return 1; }
  read -r pid ms cpu queued filled filledcpu later <<< "$out"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -TERM "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  echo "$ms $rss $cpu $queued $filled $filledcpu $later $(awk -v a="$later" -v b="$cpu" 'BEGIN {print a - b}')" \
    >> "$WORK/times-$name"
}
# pellor NAME PROFILE PROGRAM: one start of the program on a profile.
pellor() {
  run "$1" Vondrel --line "$2/data/Vondrel/pellor-debug.log" "$FILLED" env VONDREL_REGISTRY="$2/registry.sqlite" \
    XDG_DATA_HOME="$2/data" XDG_CONFIG_HOME="$2/config" "${PIN[@]}" "$3" /debug
}

GKRELLM=
if command -v gkrellm >/dev/null; then
  GKRELLM=gkrellm
  mkdir -p "$WORK/gkhome"
  # Its first start shows an introduction; that one is not counted.
  HOME=$WORK/gkhome run warmup gkrellm "${PIN[@]}" gkrellm || true
else
  echo "gkrellm is not installed: timing the program alone."
fi
HOME_SAVED=$HOME
for ((i = 1; i <= ROUNDS; i++)); do
  echo "Round $i of $ROUNDS ($(load_note))"
  pellor day "$WORK/day" "$PELLOR"
  pellor decade "$WORK/decade" "$PELLOR"
  [ -n "$COMPARE" ] && pellor compare "$WORK/day" "$COMPARE"
  [ -n "$GKRELLM" ] && HOME=$WORK/gkhome run gkrellm gkrellm "${PIN[@]}" gkrellm
  HOME=$HOME_SAVED
done

median() { # file column -> the median of that column
  awk -v c="$2" '$c != "-" {print $c}' "$1" | sort -g |
    awk '{a[NR] = $1} END {if (NR == 0) print "-"; else print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
summary() { # file label -> prints and sets MEDIAN
  MEDIAN=$(median "$1" 1)
  local fastest rss cpu queued filled filledcpu later after
  fastest=$(sort -g "$1" | head -n1 | cut -d' ' -f1)
  rss=$(median "$1" 2)
  cpu=$(median "$1" 3)
  queued=$(median "$1" 4)
  filled=$(median "$1" 5)
  filledcpu=$(median "$1" 6)
  later=$(median "$1" 7)
  after=$(median "$1" 8)
  printf "%-22s map: median %6.1f ms  fastest %6.1f ms  CPU %6.1f ms  queued %5.1f ms  blocked %6.1f ms  RSS %5.1f MB\n" \
    "$2" "$MEDIAN" "$fastest" "$cpu" "$queued" "$(awk -v m="$MEDIAN" -v c="$cpu" -v q="$queued" 'BEGIN {print m - c - q}')" \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
  [ "$filled" = - ] ||
    printf "%-22s log view filled: median %6.1f ms  CPU %6.1f ms\n" "" "$filled" "$filledcpu"
  printf "%-22s CPU by 2 s after the map: median %6.1f ms (in those 2 s: %.1f ms)\n" "" "$later" "$after"
}
echo "Figures (load at the end: $(load_note)):"
summary "$WORK/times-day" "pellor, one-day log"
DAY=$MEDIAN
summary "$WORK/times-decade" "pellor, ten-year log"
DECADE=$MEDIAN
[ -n "$COMPARE" ] && summary "$WORK/times-compare" "compared, one-day log"
# Paired rounds: each round's ten-year start against the one-day start just
# before it, so that the load of the machine at the time falls on both.
paste -d' ' "$WORK/times-decade" "$WORK/times-day" |
  awk '{print $1 - $9, $3 - $11, $5 - $13, $6 - $14, $7 - $15, $8 - $16}' > "$WORK/paired"
PAIRED=$(median "$WORK/paired" 1)
PAIRED_FILLED=$(median "$WORK/paired" 3)
echo "ten-year minus one-day, paired medians (target: at most +5 ms wall to the map and to the log view filled):"
printf "  to the map            %+6.1f ms wall  %+6.1f ms CPU\n" "$PAIRED" "$(median "$WORK/paired" 2)"
printf "  to the log view       %+6.1f ms wall  %+6.1f ms CPU\n" "$PAIRED_FILLED" "$(median "$WORK/paired" 4)"
printf "  CPU by 2 s after map  %+6.1f ms   (in the 2 s after the map alone: %+.1f ms)\n" "$(median "$WORK/paired" 5)" \
  "$(median "$WORK/paired" 6)"
STATUS=0
awk -v d="$PAIRED" -v f="$PAIRED_FILLED" 'BEGIN {exit (d <= 5 && f <= 5 ? 0 : 1)}' || STATUS=1
if [ -n "$GKRELLM" ]; then
  summary "$WORK/times-gkrellm" "gkrellm"
  echo "pellor (one-day log) / gkrellm: $(ratio "$DAY" "$MEDIAN") of its time to the map   (target: at most 1)"
  awk -v a="$DAY" -v b="$MEDIAN" 'BEGIN {exit (a <= b ? 0 : 1)}' || STATUS=1
fi
[ "$STATUS" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$STATUS"
