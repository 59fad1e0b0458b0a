#!/usr/bin/env bash
# Memory of the program over a long run beside gkrellm, conky and a Qt tray
# program's floor, in one run (run by hand):
#   bench/pellor_soak.sh [seconds]         (default 600: ten minutes per icon,
#                                           counted from one minute after start)
# Everything runs on one private desktop (X server, openbox, trayer, a session
# bus) and, as root, in a network namespace whose counters move every second
# (so the speed icon changes every second). The traffic service counts; the
# program runs with its window shown and a speed icon, once the histogram and
# once the meter; bench/tray_floor (one tray icon redrawn each second and one
# https request), gkrellm and conky (a one-second network configuration) run
# beside it. gkrellm runs once in its home before, as a user's has: its first
# start shows an introduction that later ones do not. The program and the
# floor make their one https request at start to a loopback server. One
# minute and 150 s after start and again at the end of the soak (the
# program's own also every two minutes between), each one's resident set
# (RSS), proportional set (PSS: shared pages divided among their users),
# private memory (USS) and anonymous memory (RssAnon: heap, stacks, what the
# process allocated itself, which no sharing with another process and no
# unmapping of file pages hides) are printed, with the program's ratios to
# gkrellm's PSS and USS and to the floor's anonymous memory, and the
# machine's load. Targets: anonymous memory at most 1.3 times the floor's at
# one minute and at 150 s, and no growth of the program's anonymous memory
# over the soak (less than 1 MB). USS and PSS are shown beside, with no
# target: they move with the other processes of the machine that map the
# same files (a page another process maps too is not private; the floor maps
# the same Qt libraries as the program, gkrellm others), so compare figures
# taken together.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
with_session_bus "$0" "$@"
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
FLOOR=$BUILD_DIR/bench/tray_floor
SECONDS_TO_RUN=${1:-600}
GROWTH_LIMIT_KB=1024

require_built "$PELLOR" "$SERVICE" "$FLOOR"
require_tools Xvfb openbox trayer sqlite3 python3 xprop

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
  for p in ${HTTPS_PID:-} ${DESKTOP_PIDS[@]:-}; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK" ${RUNTIME:+"$RUNTIME"}
}
trap cleanup EXIT

start_desktop "$WORK"
start_https "$WORK"
RUNTIME=$(make_runtime_dir "$WORK/run")
export XDG_RUNTIME_DIR=$RUNTIME VONDREL_NO_SERVICE_START=1
IFACE=$(awk -F: 'NR > 2 {gsub(/ /, "", $1); if ($1 != "lo") {print $1; exit}}' /proc/net/dev)

# "RSS PSS USS anonymous" of process $1 in kB.
mem_kb() {
  { cat "/proc/$1/smaps_rollup"; grep '^RssAnon:' "/proc/$1/status"; } |
    awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2} /^RssAnon:/ {a = $2} END {print r, p, u, a}'
}
# mem_line NAME RSS PSS USS ANONYMOUS (kB): one line of figures in MB.
mem_line() {
  awk -v n="$1" -v r="$2" -v p="$3" -v u="$4" -v a="$5" \
    'BEGIN {printf "    %-26s RSS %6.1f MB   PSS %6.1f MB   USS %6.1f MB   anonymous %6.1f MB\n", n, r / 1024, p / 1024, u / 1024, a / 1024}'
}
# report WHEN NAME=PID...: one line per process, the program's ratios to gkrellm.
declare -A MEM
report() {
  local when=$1 pair name pid r p u a
  shift
  echo "  $when:"
  for pair in "$@"; do
    name=${pair%%=*} pid=${pair#*=}
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early." >&2; exit 1; }
    read -r r p u a <<< "$(mem_kb "$pid")"
    MEM[$name]="$r $p $u $a"
    mem_line "$name" "$r" "$p" "$u" "$a"
  done
  if [ -n "${MEM["Qt tray floor"]:-}" ]; then
    read -r _ _ _ a <<< "${MEM[pellor]}"
    read -r _ _ _ fa <<< "${MEM["Qt tray floor"]}"
    echo "    pellor / floor: anonymous $(ratio "$a" "$fa")   (target: at most 1.3)   ($(load_note))"
    [ -z "$ANON_TARGET" ] || awk -v a="$a" -v b="$fa" 'BEGIN {exit (a <= 1.3 * b ? 0 : 1)}' || STATUS=1
  fi
  if [ -n "${MEM[gkrellm]:-}" ]; then
    read -r _ p u _ <<< "${MEM[pellor]}"
    read -r _ gp gu _ <<< "${MEM[gkrellm]}"
    echo "    pellor / gkrellm: PSS $(ratio "$p" "$gp"), USS $(ratio "$u" "$gu")"
  fi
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

STATUS=0
ANON_TARGET=
soak() { # icon-setting label
  local run=$WORK/run-$1 pid measured start_anon end_anon
  mkdir -p "$run/gkhome"
  command -v gkrellm >/dev/null && warm_gkrellm "$run/gkhome"
  start_store "$run" "$1"
  "$PELLOR" 2>"$run/pellor.err" &
  pid=$!
  PIDS+=("$pid")
  measured=("pellor=$pid")
  "$FLOOR" "https://127.0.0.1:$HTTPS_PORT/" 2>"$run/floor.err" &
  PIDS+=($!)
  measured+=("Qt tray floor=$!")
  if command -v gkrellm >/dev/null; then
    HOME=$run/gkhome gkrellm >/dev/null 2>&1 &
    PIDS+=($!)
    measured+=("gkrellm=$!")
  fi
  if command -v conky >/dev/null; then
    conky_config "$run/conky.conf" "${IFACE:-lo}"
    conky -c "$run/conky.conf" >/dev/null 2>&1 &
    PIDS+=($!)
    measured+=("conky=$!")
  fi
  echo "$2:"
  sleep 60
  ANON_TARGET=1 report "one minute after start" "${measured[@]}"
  read -r _ _ _ start_anon <<< "${MEM[pellor]}"
  sleep 90
  ANON_TARGET=1 report "150 s after start" "${measured[@]}"
  # The program's own figures every two minutes on the way, to tell a level
  # from a climb.
  local done=90 step r p u a
  while [ "$done" -lt "$SECONDS_TO_RUN" ]; do
    step=$((SECONDS_TO_RUN - done < 120 ? SECONDS_TO_RUN - done : 120))
    sleep "$step"
    done=$((done + step))
    [ "$done" -lt "$SECONDS_TO_RUN" ] || break
    read -r r p u a <<< "$(mem_kb "$pid")"
    mem_line "pellor $((done + 60)) s after start" "$r" "$p" "$u" "$a"
  done
  ANON_TARGET= report "after $SECONDS_TO_RUN s more" "${measured[@]}"
  read -r _ _ _ end_anon <<< "${MEM[pellor]}"
  echo "    pellor's anonymous memory grew by $((end_anon - start_anon)) kB over the soak (limit: under $GROWTH_LIMIT_KB kB)"
  [ $((end_anon - start_anon)) -lt "$GROWTH_LIMIT_KB" ] || STATUS=1
  stop_all
}

soak 1 "Histogram icon"
soak 2 "Meter icon"
[ "$STATUS" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$STATUS"
