#!/usr/bin/env bash
# CPU use of the running traffic service beside bwm-ng (run by hand):
#   bench/trafficd_cpu.sh [seconds] [interfaces] [rounds]
#                         (default 60 s a turn, 1 interface, 7 rounds)
# As root, both run in a network namespace of their own whose interface
# (veth0) carries traffic that changes every second, the service asking the
# kernel (rtnetlink), bwm-ng reading /proc/net/dev; "interfaces" above 1 adds
# that many idle veth interfaces less one to the namespace (their peers in
# the traffic's peer namespace), and the script stops when it cannot. Each round
# starts fresh processes that take turns, one at a time, on one CPU
# (PIN_CPU), the order turning from round to round: the service, counting
# into a new temporary store with its live values on a private runtime
# folder, as on a desktop; then bwm-ng sampling every second (-t 1000, plain
# output to nowhere). Each runs WARMUP seconds (cpu_common.sh) before it is
# measured over the turn's seconds, then is ended with SIGTERM (the service
# must end with status 0). Printed: each one's CPU in milliseconds per second
# of wall time (the whole process's, the scheduler's exact count) and the
# service's ratio to the bwm-ng turn of the same round, each round with the
# load; then the median and the range (lowest, highest) of each over the
# rounds, with the highest load seen. Target: a median ratio of at most 0.8,
# at one interface as at twenty. The verdict (PASS, status 0; FAIL, status 1)
# is given only when the load stayed at or below a quarter of the cores;
# otherwise "no verdict" (status 2).
#   BUILD_DIR   the build folder (default build/)
#   COMPARE_DIR another build folder whose service takes its turn too, in
#               the same rounds, printed with its own ratio to bwm-ng (to
#               measure a change; the verdict is BUILD_DIR's)
#   PIN_CPU     the CPU both run on (default: the last one; "none" lets the
#               scheduler place them)
#   CHURN       seconds between changes of a veth pair (churn0, its peer in
#               the traffic's peer namespace) that is deleted and made again
#               all along, as on a host that starts and stops containers;
#               the target is then a median ratio of at most 1.0 (default:
#               none)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
. "$ROOT/bench/turns_common.sh"
in_traffic_namespace "$0" "$@"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-60}
INTERFACES=${2:-1}
ROUNDS=${3:-7}
COMPARE=${COMPARE_DIR:+$COMPARE_DIR/src/trafficd/pellor-trafficd}
require_built "$SERVICE" ${COMPARE:+"$COMPARE"}
((ROUNDS >= 7)) || echo "(fewer than seven rounds: the medians say little)"

traffic_work_dir
if [ -n "${VONDREL_BENCH_NETNS:-}" ]; then
  add_idle_veths $((INTERFACES - 1))
  # The namespace's loopback beside the counted interfaces.
  found=$(($(wc -l < /proc/net/dev) - 2))
  if [ "$found" -ne $((INTERFACES + 1)) ]; then
    echo "cannot make $INTERFACES interfaces: /proc/net/dev lists $found" >&2
    exit 1
  fi
fi
start_churn
echo "Interfaces in /proc/net/dev: $(($(wc -l < /proc/net/dev) - 2)) (network namespace: ${VONDREL_BENCH_NETNS:-none}); $ROUNDS rounds of ${SECONDS_TO_RUN} s a turn after $WARMUP s; $(nproc) cores, no verdict above load $(load_limit)."
pin_command
# Other services on the machine (other stores', tests') wake once a second
# too and compete for the same processors: said, as they weigh on a figure
# this small.
others=$(pgrep -x pellor-trafficd | wc -l || true)
[ "$others" -gt 0 ] && echo "($others other pellor-trafficd processes run on this machine.)"

NAMES=(service)
[ -n "$COMPARE" ] && NAMES+=(compare)
command -v bwm-ng >/dev/null && NAMES+=(bwm) || echo "bwm-ng is not installed: measuring the service alone."
declare -A ROUND_MS
for ((round = 1; round <= ROUNDS; round++)); do
  note_load
  echo "Round $round of $ROUNDS ($(load_note)):"
  # The order turns from round to round (with two, it alternates).
  order=()
  for ((k = 0; k < ${#NAMES[@]}; k++)); do order+=("${NAMES[(k + round - 1) % ${#NAMES[@]}]}"); done
  S= B= C=
  for name in "${order[@]}"; do
    if [ "$name" = service ] || [ "$name" = compare ]; then
      program=$SERVICE label=pellor-trafficd
      [ "$name" = compare ] && program=$COMPARE label="pellor-trafficd (COMPARE_DIR)"
      dir=$WORK/round$round-$name
      mkdir -p "$dir"
      runtime=$(make_runtime_dir "$dir/run")
      take_turn pellor-trafficd "$WARMUP" "$SECONDS_TO_RUN" env XDG_RUNTIME_DIR="$runtime" \
        VONDREL_REGISTRY="$dir/registry.sqlite" XDG_DATA_HOME="$dir/data" "$program"
      rm -rf "$runtime"
      grep -i "cannot" "$TURN_DIR/pellor-trafficd.err" >&2 || true
      [ "$TURN_END" = "status 0" ] || { echo "The service did not end cleanly: $TURN_END" >&2; exit 1; }
      if [ "$name" = service ]; then S=$TURN_CPU; else C=$TURN_CPU; fi
      printf "  %-34s %7s ms of CPU per second  (%s)\n" "$label" "$TURN_CPU" "$TURN_END"
    else
      take_turn bwm-ng "$WARMUP" "$SECONDS_TO_RUN" bwm-ng -t 1000 -o plain -c 0 >/dev/null
      B=$TURN_CPU
      printf "  %-34s %7s ms of CPU per second  (%s)\n" "bwm-ng -t 1000" "$B" "$TURN_END"
    fi
  done
  ROUND_MS[service]+="$S " ROUND_MS[bwm]+="${B:-} " ROUND_MS[ratio]+="$(ratio "$S" "$B") "
  echo "  pellor-trafficd / bwm-ng: $(ratio "$S" "$B")"
  if [ -n "$COMPARE" ]; then
    ROUND_MS[compare]+="$C " ROUND_MS[compare_ratio]+="$(ratio "$C" "$B") "
    echo "  pellor-trafficd (COMPARE_DIR) / bwm-ng: $(ratio "$C" "$B")"
  fi
done
note_load
echo "Over $ROUNDS rounds of $SECONDS_TO_RUN s (the highest load seen: $MAX_LOAD_SEEN; $(load_note) at the end), ms of CPU per second:"
# shellcheck disable=SC2086
echo "  pellor-trafficd            $(spread ${ROUND_MS[service]})"
# shellcheck disable=SC2086
[ -n "$COMPARE" ] && echo "  the same of COMPARE_DIR    $(spread ${ROUND_MS[compare]})"
[ -n "${B:-}" ] || exit 0
# shellcheck disable=SC2086
echo "  bwm-ng -t 1000             $(spread ${ROUND_MS[bwm]})"
# shellcheck disable=SC2086
TARGET=0.8
[ -n "${CHURN:-}" ] && TARGET=1.0
echo "  pellor-trafficd / bwm-ng   $(spread ${ROUND_MS[ratio]})   (target: median at most $TARGET)"
# shellcheck disable=SC2086
[ -n "$COMPARE" ] && echo "  COMPARE_DIR's / bwm-ng     $(spread ${ROUND_MS[compare_ratio]})"
# shellcheck disable=SC2086
spread ${ROUND_MS[ratio]} >/dev/null
STATUS=0
awk -v s="$SPREAD_MEDIAN" -v t="$TARGET" 'BEGIN {exit (s <= t ? 0 : 1)}' || STATUS=1
verdict "$STATUS"
