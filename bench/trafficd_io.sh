#!/usr/bin/env bash
# Disk writes and CPU of pellor-trafficd (run by hand):
#   bench/trafficd_io.sh [seconds] [rounds]
#                        (default 60 s measured a round, 7 rounds)
# Each round starts fresh processes on this machine's real traffic, one at a
# time on one CPU (PIN_CPU), in turn, the order alternating from round to
# round: the service with its own new store and data folder on the disk and
# its live values in a runtime folder on a memory file system, as on a
# desktop; then bwm-ng sampling once a second, and vnstatd (vnstat's daemon,
# its database in a new folder on the disk, its settings the package's
# defaults: interfaces read every 20 s, the database written every 5 min),
# the peers. With DISK_STORE=1 a
# service without a runtime folder (every value in the disk store, as a
# machine without $XDG_RUNTIME_DIR has it) takes a turn too. Each runs a
# minute and five seconds before it is measured: a service's first saves make
# the store and allocate the state file's two slots (some 100 KB once); the
# steady state is what the disk sees for days. Measured: bytes written to the
# disk per minute (/proc/PID/io write_bytes) and CPU in ms per second (the
# scheduler's exact count, cpu_common.sh); then each is ended with SIGTERM
# and how it ended is shown (the service must end with status 0). Printed:
# each round with the load, then the median and the range of each figure
# over the rounds, and the highest load seen.
# Target: a median of at most 12 KB a minute for the service with a runtime
# folder, and, where vnstatd runs, at most half of its median (measure over
# ten minutes for that: bench/trafficd_io.sh 600 3). The verdict (PASS, status 0; FAIL, status 1) is given only when the
# load stayed at or below a quarter of the cores; otherwise the figures are
# printed with "no verdict" (status 2).
#   BUILD_DIR   the build folder (default build/)
#   WORK_DIR    where the temporary stores go (default: the build folder; it
#               must be on a disk, not a memory file system)
#   PIN_CPU     the CPU every measured program runs on (default: the last
#               one; "none" lets the scheduler place them)
#   WARMUP_S    seconds each process runs before it is measured (default 65)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
. "$ROOT/bench/turns_common.sh"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-60}
ROUNDS=${2:-7}
WARMUP_S=${WARMUP_S:-65}
LIMIT_KB_PER_MIN=12
require_built "$SERVICE"
((ROUNDS >= 7)) || echo "(fewer than seven rounds: the medians say little)"

pin_command
WORK=$(mktemp -d "${WORK_DIR:-$BUILD_DIR}/trafficd-io.XXXXXX")
TURN_DIR=$WORK
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
echo "The disk folder: $(df -T "$WORK" | awk 'NR == 2 {print $2 " on " $1}'); $(nproc) cores, no verdict above load $(load_limit)."

# One fresh service: its own store and data folder under $WORK/NAME-ROUND,
# with or without a runtime folder of its own on a memory file system.
service_turn() { # name round with-runtime-folder
  local dir=$WORK/$1-$2 runtime=
  mkdir -p "$dir"
  if [ "$3" = yes ]; then
    runtime=$(make_runtime_dir "$dir/run")
    take_turn "$1" "$WARMUP_S" "$SECONDS_TO_RUN" env VONDREL_REGISTRY="$dir/registry.sqlite" \
      XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$runtime" "$SERVICE"
    rm -rf "$runtime"
  else
    take_turn "$1" "$WARMUP_S" "$SECONDS_TO_RUN" env -u XDG_RUNTIME_DIR VONDREL_REGISTRY="$dir/registry.sqlite" \
      XDG_DATA_HOME="$dir/data" "$SERVICE"
  fi
  grep -i "cannot" "$TURN_DIR/$1.err" >&2 || true
  [ "$TURN_END" = "status 0" ] || { echo "The service did not end cleanly: $TURN_END" >&2; cat "$TURN_DIR/$1.err" >&2; exit 1; }
}
bwm_turn() {
  take_turn bwm-ng "$WARMUP_S" "$SECONDS_TO_RUN" bwm-ng -o csv -t 1000 -c 0 >/dev/null
}
vnstat_turn() { # round
  local dir=$WORK/vnstat-$1
  mkdir -p "$dir/db"
  printf 'DatabaseDir "%s"\nUseLogging 0\nPidFile "%s"\n' "$dir/db" "$dir/vnstat.pid" \
    > "$dir/vnstat.conf"
  take_turn vnstatd "$WARMUP_S" "$SECONDS_TO_RUN" vnstatd -n --config "$dir/vnstat.conf" >/dev/null
}

NAMES=(live)
[ "${DISK_STORE:-0}" = 1 ] && NAMES+=(disk)
command -v bwm-ng >/dev/null && NAMES+=(bwm) || echo "bwm-ng is not installed: the service is measured without it."
command -v vnstatd >/dev/null && NAMES+=(vnstat) || echo "vnstatd is not installed: the service is measured without it."
declare -A LABEL=([live]="pellor-trafficd, live store in the runtime folder" [disk]="pellor-trafficd, no runtime folder"
                  [bwm]="bwm-ng, one sample a second" [vnstat]="vnstatd, its package's settings")
declare -A KB CPU
echo "$ROUNDS rounds; each process measured for $SECONDS_TO_RUN s after $WARMUP_S s."
for ((round = 1; round <= ROUNDS; round++)); do
  note_load
  echo "Round $round of $ROUNDS ($(load_note)):"
  order=("${NAMES[@]}")
  ((round % 2)) || order=($(printf '%s\n' "${NAMES[@]}" | tac))
  for name in "${order[@]}"; do
    case $name in
      live) service_turn live "$round" yes ;;
      disk) service_turn disk "$round" no ;;
      bwm) bwm_turn ;;
      vnstat) vnstat_turn "$round" ;;
    esac
    KB[$name]+="$TURN_KB " CPU[$name]+="$TURN_CPU "
    printf "  %-52s %8s KB/min written  %7s ms of CPU per second  (%s)\n" "${LABEL[$name]}" "$TURN_KB" "$TURN_CPU" \
      "$TURN_END"
  done
done
note_load
echo "Over $ROUNDS rounds of $SECONDS_TO_RUN s (the highest load seen: $MAX_LOAD_SEEN; $(load_note) at the end):"
for name in "${NAMES[@]}"; do
  # shellcheck disable=SC2086
  echo "  ${LABEL[$name]}"
  # shellcheck disable=SC2086
  echo "    KB written per minute   $(spread ${KB[$name]})"
  # shellcheck disable=SC2086
  echo "    ms of CPU per second    $(spread ${CPU[$name]})"
done
# shellcheck disable=SC2086
spread ${KB[live]} >/dev/null
echo "Target: a median of at most $LIMIT_KB_PER_MIN KB a minute."
STATUS=0
awk -v m="$SPREAD_MEDIAN" -v limit=$LIMIT_KB_PER_MIN 'BEGIN {exit (m <= limit ? 0 : 1)}' || STATUS=1
if [ -n "${KB[vnstat]:-}" ]; then
  LIVE_MEDIAN=$SPREAD_MEDIAN
  # shellcheck disable=SC2086
  spread ${KB[vnstat]} >/dev/null
  echo "Target: at most half of vnstatd's median ($SPREAD_MEDIAN KB a minute): $LIVE_MEDIAN."
  awk -v m="$LIVE_MEDIAN" -v v="$SPREAD_MEDIAN" 'BEGIN {exit (m <= v / 2 ? 0 : 1)}' || STATUS=1
fi
verdict "$STATUS"
