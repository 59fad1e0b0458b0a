#!/usr/bin/env bash
# Memory of the program beside the bare Qt tray program, gkrellm and conky,
# and over a long run (run by hand):
#   bench/pellor_soak.sh [seconds] [rounds]   (default: a 600 s soak after
#                                              7 rounds)
# Everything runs on one private desktop (X server, openbox, trayer, a
# session bus) and, as root, in a network namespace whose counters move
# every second (so the speed icon changes every second). The subjects: the
# program with its window shown and the histogram speed icon (its own store
# and traffic service), the same with the meter, bench/tray_floor (a bare
# Qt program: one tray icon redrawn each second and one https request),
# gkrellm (run once in its home before, as a user's has: its first start
# shows an introduction that later ones do not) and conky (a one-second
# network configuration). The program and the floor make their one https
# request at start to a loopback server, with nothing added to the
# authorities they trust (the same for both: see start_https).
# The rounds: each round starts every subject afresh, one at a time, on the
# one CPU PIN_CPU (the traffic services kept off it), in an order that turns
# each round, reads its resident set (RSS), proportional set (PSS: shared
# pages divided among their users), private memory (USS) and anonymous
# memory (RssAnon: heap, stacks, what the process allocated itself, which
# no sharing with another process and no unmapping of file pages hides) one
# minute and 150 s after its start, and ends it. Printed: each round's
# figures, the program's ratios of anonymous memory to the floor's, and
# over the rounds the median and the spread (lowest, highest) of each.
# The soak: then the program alone, once with each icon, for one minute and
# the seconds asked more, its figures every two minutes, and how much its
# anonymous memory grew from the first minute to the end.
# Targets: the median ratio of anonymous memory to the floor's at most 1.3
# at one minute and at 150 s, for both icons, and a growth under 1 MB over
# the soak; no verdict at a load above a quarter of the cores (see verdict).
# USS and PSS are shown beside gkrellm's, with no target: they move with the
# other processes of the machine that map the same files.
# It takes (5 subjects x 150 s) per round and 2 x (60 s + the soak): about
# 110 minutes with the defaults, 75 without gkrellm and conky.
#   BUILD_DIR   the build folder (default build/)
#   OTHERS      "0" leaves gkrellm and conky out of the rounds
#   PIN_CPU     the CPU the measured programs run on (default: the last one;
#               "none" lets the scheduler place them)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
with_session_bus "$0" "$@"
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
FLOOR=$BUILD_DIR/bench/tray_floor
SECONDS_TO_RUN=${1:-600}
ROUNDS=${2:-7}
GROWTH_LIMIT_KB=1024
TARGET=1.3

require_built "$PELLOR" "$SERVICE" "$FLOOR"
require_tools Xvfb openbox trayer sqlite3 python3 xprop

start_session
IFACE=$(awk -F: 'NR > 2 {gsub(/ /, "", $1); if ($1 != "lo") {print $1; exit}}' /proc/net/dev)
pin_command
other_cpus_command

# "RSS PSS USS anonymous" of process $1 in kB.
mem_kb() {
  { cat "/proc/$1/smaps_rollup"; grep '^RssAnon:' "/proc/$1/status"; } |
    awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2} /^RssAnon:/ {a = $2} END {print r, p, u, a}'
}
# mem_line NAME RSS PSS USS ANONYMOUS (kB): one line of figures in MB.
mem_line() {
  awk -v n="$1" -v r="$2" -v p="$3" -v u="$4" -v a="$5" \
    'BEGIN {printf "    %-30s RSS %6.1f MB   PSS %6.1f MB   USS %6.1f MB   anonymous %6.1f MB\n", n, r / 1024, p / 1024, u / 1024, a / 1024}'
}

# warm_gkrellm HOME: runs gkrellm once in that home, until its first start
# has written its configuration, and ends it.
warm_gkrellm() {
  local pid
  HOME=$1 gkrellm >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -d "$1/.gkrellm2" ] && break; sleep 0.1; done
  sleep 2
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# start_subject NAME: starts the subject of that name afresh; sets STARTED.
start_subject() {
  local run=$WORK/run-$round
  mkdir -p "$run"
  case $1 in
    "pellor (histogram icon)" | "pellor (meter icon)")
      local icon=1
      [ "$1" = "pellor (meter icon)" ] && icon=2
      start_store "$run/pellor-$icon" "$icon"
      "${PIN[@]}" "$PELLOR" 2>"$run/pellor-$icon/pellor.err" &
      ;;
    "Qt tray floor") "${PIN[@]}" "$FLOOR" "https://127.0.0.1:$HTTPS_PORT/" 2>>"$WORK/floor.err" & ;;
    gkrellm) HOME=$WORK/gkhome "${PIN[@]}" gkrellm >/dev/null 2>&1 & ;;
    conky) "${PIN[@]}" conky -c "$WORK/conky.conf" >/dev/null 2>&1 & ;;
  esac
  STARTED=$!
  PIDS+=("$STARTED")
}

# still_up NAME PID: stops the script when the subject ended early.
still_up() {
  kill -0 "$2" 2>/dev/null || { echo "$1 ended early." >&2; exit 1; }
}

SUBJECTS=("pellor (histogram icon)" "pellor (meter icon)" "Qt tray floor")
if [ "${OTHERS:-1}" != 0 ]; then
  if command -v gkrellm >/dev/null; then
    mkdir -p "$WORK/gkhome"
    warm_gkrellm "$WORK/gkhome"
    SUBJECTS+=(gkrellm)
  fi
  if command -v conky >/dev/null; then
    conky_config "$WORK/conky.conf" "${IFACE:-lo}"
    SUBJECTS+=(conky)
  fi
fi

# The figures of the rounds in kB, one list per subject and time ("NAME 60"):
# anonymous memory, PSS and USS; RATIO["histogram 60"] the program's ratios
# of anonymous memory to the floor's; NOW the last round's.
declare -A ANON PSS USS RATIO NOW
for ((round = 1; round <= ROUNDS; round++)); do
  note_load
  echo "Round $round of $ROUNDS ($(load_note)):"
  n=${#SUBJECTS[@]}
  for ((k = 0; k < n; k++)); do
    name=${SUBJECTS[$(((k + round - 1) % n))]}
    start_subject "$name"
    pid=$STARTED
    for when in 60 150; do
      sleep $((when == 60 ? 60 : 90))
      still_up "$name" "$pid"
      read -r r p u a <<< "$(mem_kb "$pid")"
      mem_line "$name at $when s" "$r" "$p" "$u" "$a"
      ANON["$name $when"]+="$a "
      PSS["$name $when"]+="$p "
      USS["$name $when"]+="$u "
      NOW["$name $when"]=$a
    done
    stop_all
  done
  for when in 60 150; do
    for icon in histogram meter; do
      q=$(ratio "${NOW["pellor ($icon icon) $when"]}" "${NOW["Qt tray floor $when"]}")
      RATIO["$icon $when"]+="$q "
      echo "    pellor ($icon icon) / floor at $when s: anonymous $q"
    done
  done
done

mb() { # kB list -> the same in MB
  awk '{for (i = 1; i <= NF; i++) printf "%.2f ", $i / 1024}' <<< "$*"
}
STATUS=0
echo "Over $ROUNDS rounds ($(load_note) at the end), MB: median (lowest, highest):"
for when in 60 150; do
  echo "  $when s after start:"
  for name in "${SUBJECTS[@]}"; do
    # shellcheck disable=SC2046
    printf "    %-26s anonymous %s   PSS %s   USS %s\n" "$name" "$(spread $(mb ${ANON["$name $when"]}))" \
      "$(spread $(mb ${PSS["$name $when"]}))" "$(spread $(mb ${USS["$name $when"]}))"
  done
  for icon in histogram meter; do
    # shellcheck disable=SC2086
    printf "    %-26s %s   (target: median at most %s)\n" "$icon / floor, anonymous" "$(spread ${RATIO["$icon $when"]})" "$TARGET"
    # shellcheck disable=SC2086
    spread ${RATIO["$icon $when"]} >/dev/null
    awk -v r="$SPREAD_MEDIAN" -v t="$TARGET" 'BEGIN {exit (r != "" && r != "-" && r <= t ? 0 : 1)}' || STATUS=1
  done
done

# The soak: the program alone with each icon.
for icon in 1 2; do
  round=soak-$icon
  label=$([ "$icon" = 1 ] && echo "histogram icon" || echo "meter icon")
  note_load
  echo "Soak, $label ($(load_note)):"
  start_subject "pellor ($label)"
  pid=$STARTED
  sleep 60
  still_up pellor "$pid"
  read -r r p u start_anon <<< "$(mem_kb "$pid")"
  mem_line "pellor at 60 s" "$r" "$p" "$u" "$start_anon"
  done_s=0
  while [ "$done_s" -lt "$SECONDS_TO_RUN" ]; do
    step=$((SECONDS_TO_RUN - done_s < 120 ? SECONDS_TO_RUN - done_s : 120))
    sleep "$step"
    done_s=$((done_s + step))
    still_up pellor "$pid"
    read -r r p u a <<< "$(mem_kb "$pid")"
    mem_line "pellor at $((done_s + 60)) s" "$r" "$p" "$u" "$a"
  done
  echo "    pellor's anonymous memory grew by $((a - start_anon)) kB over the soak (limit: under $GROWTH_LIMIT_KB kB)"
  [ $((a - start_anon)) -lt "$GROWTH_LIMIT_KB" ] || STATUS=1
  stop_all
done
verdict "$STATUS"
