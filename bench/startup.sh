#!/usr/bin/env bash
# Start-up time and memory of the program beside gkrellm (run by hand):
#   bench/startup.sh [rounds]              (default 10)
# Starts a private X server with openbox and trayer and times, round after
# round, the program with a one-day traffic log, the program with a ten-year
# traffic log and gkrellm (when installed; skipped otherwise), each a fresh
# process, one at a time, on one CPU (PIN_CPU), in an order that turns by one
# each round: from start to their main window mapped, and to the end of their
# start: the moment their CPU clock last moved before standing still for
# 250 ms after the mapping (whatever the program traces: the log view's days,
# read once the window is on screen, are counted whenever they are read).
# Each program then runs until two seconds after the mapping and its
# resident set is read.
# Reported: the median and the fastest time to the map, the median CPU time
# the whole process used up to the mapping (its CPU clock: every thread,
# ended ones included), the median time they waited for a CPU, the rest of
# the wall time as time spent blocked (waiting on the X server, the bus, a
# file or another thread; CPU time spent in parallel threads counts against
# it, so it can go below zero), the median time and CPU to the end of the
# start, the CPU used by two seconds after the mapping and the median
# resident set of each, then the medians of the paired differences (each
# round's ten-year start minus its one-day start) of each. It passes when
# the ten-year log costs no more than 5 ms of CPU over the one-day log
# (paired) to the end of the start and no more than 5 ms of wall time to
# the map, and, with gkrellm installed, the program maps its window no
# slower than gkrellm; no verdict at a load above a quarter of the cores
# (see verdict).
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

# run NAME TEXT COMMAND...: one start; appends "ms rss_kb cpu_ms queued_ms
# end_ms end_cpu_ms cpu_2s_ms cpu_after_map_ms" to $WORK/times-NAME.
run() {
  local name=$1 text=$2 out pid ms cpu queued end endcpu later rss
  shift 2
  out=$("$WORK/mapwait" "$text" "$@") || { echo "$name did not start." >&2; return 1; }
  read -r pid ms cpu queued end endcpu later <<< "$out"
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -TERM "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  echo "$ms $rss $cpu $queued $end $endcpu $later $(awk -v a="$later" -v b="$cpu" 'BEGIN {print a - b}')" \
    >> "$WORK/times-$name"
}
# pellor NAME PROFILE PROGRAM: one start of the program on a profile.
pellor() {
  run "$1" Vondrel env VONDREL_REGISTRY="$2/registry.sqlite" XDG_DATA_HOME="$2/data" XDG_CONFIG_HOME="$2/config" \
    "${PIN[@]}" "$3"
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
# start_subject SUBJECT: one start of that subject.
start_subject() {
  case $1 in
    day) pellor day "$WORK/day" "$PELLOR" ;;
    decade) pellor decade "$WORK/decade" "$PELLOR" ;;
    compare) pellor compare "$WORK/day" "$COMPARE" ;;
    gkrellm) HOME=$WORK/gkhome run gkrellm gkrellm "${PIN[@]}" gkrellm ;;
  esac
}
SUBJECTS=(day decade)
[ -n "$COMPARE" ] && SUBJECTS+=(compare)
[ -n "$GKRELLM" ] && SUBJECTS+=(gkrellm)
for ((i = 1; i <= ROUNDS; i++)); do
  note_load
  echo "Round $i of $ROUNDS ($(load_note))"
  # The order turns by one subject each round: none always starts first or
  # always follows the same one.
  n=${#SUBJECTS[@]}
  for ((k = 0; k < n; k++)); do
    start_subject "${SUBJECTS[$(((k + i - 1) % n))]}"
  done
done

median() { # file column -> the median of that column
  awk -v c="$2" '$c != "-" {print $c}' "$1" | sort -g |
    awk '{a[NR] = $1} END {if (NR == 0) print "-"; else print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
summary() { # file label -> prints and sets MEDIAN
  MEDIAN=$(median "$1" 1)
  local fastest rss cpu queued end endcpu later after
  fastest=$(sort -g "$1" | head -n1 | cut -d' ' -f1)
  rss=$(median "$1" 2)
  cpu=$(median "$1" 3)
  queued=$(median "$1" 4)
  end=$(median "$1" 5)
  endcpu=$(median "$1" 6)
  later=$(median "$1" 7)
  after=$(median "$1" 8)
  printf "%-22s map: median %6.1f ms  fastest %6.1f ms  CPU %6.1f ms  queued %5.1f ms  blocked %6.1f ms  RSS %5.1f MB\n" \
    "$2" "$MEDIAN" "$fastest" "$cpu" "$queued" "$(awk -v m="$MEDIAN" -v c="$cpu" -v q="$queued" 'BEGIN {print m - c - q}')" \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')"
  if [ "$end" = - ]; then
    printf "%-22s end of the start: none (its CPU clock never stood still for 250 ms)\n" ""
  else
    printf "%-22s end of the start: median %6.1f ms  CPU %6.1f ms\n" "" "$end" "$endcpu"
  fi
  printf "%-22s CPU by 2 s after the map: median %6.1f ms (in those 2 s: %.1f ms)\n" "" "$later" "$after"
}
echo "Figures (load at the end: $(load_note)):"
summary "$WORK/times-day" "pellor, one-day log"
DAY=$MEDIAN
summary "$WORK/times-decade" "pellor, ten-year log"
[ -n "$COMPARE" ] && summary "$WORK/times-compare" "compared, one-day log"
# Paired rounds: each round's ten-year start against its one-day start, so
# that the load of the machine at the time falls on both. A
# start without an end gives no pair of end figures.
paste -d' ' "$WORK/times-decade" "$WORK/times-day" |
  awk '{
    d5 = ($5 == "-" || $13 == "-") ? "-" : $5 - $13
    d6 = ($6 == "-" || $14 == "-") ? "-" : $6 - $14
    print $1 - $9, $3 - $11, d5, d6, $7 - $15, $8 - $16
  }' > "$WORK/paired"
PAIRED=$(median "$WORK/paired" 1)
PAIRED_END_CPU=$(median "$WORK/paired" 4)
echo "ten-year minus one-day, paired medians (targets: at most +5 ms wall to the map, +5 ms CPU to the end of the start):"
printf "  to the map               %+6.1f ms wall  %+6.1f ms CPU\n" "$PAIRED" "$(median "$WORK/paired" 2)"
if [ "$PAIRED_END_CPU" = - ]; then
  echo "  to the end of the start  none: a start never stood still"
else
  printf "  to the end of the start  %+6.1f ms wall  %+6.1f ms CPU\n" "$(median "$WORK/paired" 3)" "$PAIRED_END_CPU"
fi
printf "  CPU by 2 s after map     %+6.1f ms   (in the 2 s after the map alone: %+.1f ms)\n" \
  "$(median "$WORK/paired" 5)" "$(median "$WORK/paired" 6)"
STATUS=0
awk -v d="$PAIRED" -v e="$PAIRED_END_CPU" 'BEGIN {exit (d <= 5 && e != "-" && e <= 5 ? 0 : 1)}' || STATUS=1
if [ -n "$GKRELLM" ]; then
  summary "$WORK/times-gkrellm" "gkrellm"
  echo "pellor (one-day log) / gkrellm: $(ratio "$DAY" "$MEDIAN") of its time to the map   (target: at most 1)"
  awk -v a="$DAY" -v b="$MEDIAN" 'BEGIN {exit (a <= b ? 0 : 1)}' || STATUS=1
fi
verdict "$STATUS"
