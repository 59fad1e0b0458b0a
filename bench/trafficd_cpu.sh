#!/usr/bin/env bash
# CPU use of the running traffic service beside bwm-ng (run by hand):
#   bench/trafficd_cpu.sh [seconds] [interfaces] [rounds]
#                         (default 120 s a round, 1 interface, 5 rounds)
# As root, both run in a network namespace of their own whose interface
# (veth0) carries traffic that changes every second, both reading the
# kernel's /proc/net/dev; "interfaces" above 1 adds that many idle interfaces
# less one (dummy links, or empty bridges where the kernel has no dummy
# driver) to the namespace, and the script stops when it cannot. The service
# counts into a temporary store with its live values on a private runtime
# folder, as on a desktop; bwm-ng samples every second (-t 1000, plain output
# to nowhere). Both run on one CPU (PIN_CPU), so they compare on the same
# core's caches and clock, and are measured together over the same seconds,
# round after round; printed: each one's CPU in milliseconds per second of
# wall time (the whole process's) and the service's ratio to bwm-ng for each
# round, then the median and the spread (lowest, highest) of each over the
# rounds, with the machine's load. Target at one interface: a median of at
# most 1.0 times bwm-ng.
#   BUILD_DIR   the build folder (default build/)
#   PIN_CPU     the CPU both run on (default: the last one; "none" lets the
#               scheduler place them)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-120}
INTERFACES=${2:-1}
ROUNDS=${3:-5}
require_built "$SERVICE"

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK" ${RUNTIME:+"$RUNTIME"}
}
trap cleanup EXIT

if [ -n "${VONDREL_BENCH_NETNS:-}" ]; then
  for ((i = 1; i < INTERFACES; i++)); do
    { ip link add "idle$i" type dummy 2>/dev/null || ip link add "idle$i" type bridge; } && ip link set "idle$i" up
  done
  # The namespace's loopback beside the counted interfaces.
  found=$(($(wc -l < /proc/net/dev) - 2))
  if [ "$found" -ne $((INTERFACES + 1)) ]; then
    echo "cannot make $INTERFACES interfaces: /proc/net/dev lists $found" >&2
    exit 1
  fi
fi
echo "Interfaces in /proc/net/dev: $(($(wc -l < /proc/net/dev) - 2)) (network namespace: ${VONDREL_BENCH_NETNS:-none}); $ROUNDS rounds of ${SECONDS_TO_RUN} s."
pin_command

RUNTIME=$(make_runtime_dir "$WORK/run")
XDG_RUNTIME_DIR=$RUNTIME VONDREL_REGISTRY=$WORK/registry.sqlite XDG_DATA_HOME=$WORK/data \
  "${PIN[@]}" "$SERVICE" 2>"$WORK/stderr" &
PIDS+=($!)
measured=("pellor-trafficd=$!")
if command -v bwm-ng >/dev/null; then
  "${PIN[@]}" bwm-ng -t 1000 -o plain -c 0 >/dev/null 2>&1 &
  PIDS+=($!)
  measured+=("bwm-ng -t 1000=$!")
else
  echo "bwm-ng is not installed: measuring the service alone."
fi
# Other services on the machine (other stores', tests') wake once a second
# too and compete for the same processors: said, as they weigh on a figure
# this small.
others=$(pgrep -x pellor-trafficd | grep -vcx "${PIDS[0]}" || true)
[ "$others" -gt 0 ] && echo "($others other pellor-trafficd processes run on this machine.)"
declare -A ROUND_MS
for ((round = 1; round <= ROUNDS; round++)); do
  echo "Round $round of $ROUNDS ($(load_note)):"
  measure_together "$SECONDS_TO_RUN" "${measured[@]}"
  WARMUP=0
  S=${CPU_MS[pellor-trafficd]} B=${CPU_MS["bwm-ng -t 1000"]:-}
  ROUND_MS[service]+="$S " ROUND_MS[bwm]+="${B:-} " ROUND_MS[ratio]+="$(ratio "$S" "$B") "
  echo "  pellor-trafficd / bwm-ng: $(ratio "$S" "$B")"
done
grep -i "cannot" "$WORK/stderr" >&2 || true
echo "Over $ROUNDS rounds of $SECONDS_TO_RUN s ($(load_note) at the end), ms of CPU per second:"
# shellcheck disable=SC2086
echo "  pellor-trafficd            $(spread ${ROUND_MS[service]})"
[ -n "${B:-}" ] || exit 0
# shellcheck disable=SC2086
echo "  bwm-ng -t 1000             $(spread ${ROUND_MS[bwm]})"
# shellcheck disable=SC2086
echo "  pellor-trafficd / bwm-ng   $(spread ${ROUND_MS[ratio]})   (target at one interface: median at most 1.0)"
# shellcheck disable=SC2086
spread ${ROUND_MS[ratio]} >/dev/null
awk -v s="$SPREAD_MEDIAN" -v n="$INTERFACES" 'BEGIN {exit (n > 1 || s <= 1.0 ? 0 : 1)}' && echo PASS || { echo FAIL; exit 1; }
