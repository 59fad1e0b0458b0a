#!/usr/bin/env bash
# System calls a second of the running traffic service beside bwm-ng (run by
# hand, as root, with strace):
#   bench/trafficd_syscalls.sh [seconds] [interfaces]
#                              (default 30 s, 1 interface)
# The same network namespace as trafficd_cpu.sh (veth0 carrying traffic,
# "interfaces" less one idle veths beside it; CHURN=N deletes and makes a
# veth pair again every N seconds). Each program starts fresh, runs WARMUP
# seconds, then strace counts its system calls (all threads) over the
# seconds given. Printed: each one's calls per second and the five it makes
# most. A figure to read beside trafficd_cpu.sh, with no target of its own.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-30}
INTERFACES=${2:-1}
require_built "$SERVICE"
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }

traffic_work_dir
add_idle_veths $((INTERFACES - 1))
start_churn
echo "Interfaces: $(($(wc -l < /proc/net/dev) - 2)); ${SECONDS_TO_RUN} s counted after $WARMUP s."

# count NAME COMMAND...: the command's system calls per second.
count() {
  local name=$1 pid tracer
  shift
  "$@" >/dev/null 2>"$WORK/$name.err" &
  pid=$!
  sleep "$WARMUP"
  strace -f -c -o "$WORK/$name.count" -p "$pid" 2>/dev/null &
  tracer=$!
  sleep "$SECONDS_TO_RUN"
  kill -INT "$tracer"
  wait "$tracer" 2>/dev/null || true
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v s="$SECONDS_TO_RUN" -v n="$name" '
    $NF == "total" {printf "  %-16s %7.1f system calls a second\n", n, $4 / s}
    /^ *[0-9]/ && $NF != "total" && shown < 5 {most = most sprintf(" %s %.1f", $NF, $4 / s); shown++}
    END {print "    most:" most}' "$WORK/$name.count"
}

mkdir -p "$WORK/data" && runtime=$(make_runtime_dir "$WORK/run")
count pellor-trafficd env XDG_RUNTIME_DIR="$runtime" VONDREL_REGISTRY="$WORK/registry.sqlite" \
  XDG_DATA_HOME="$WORK/data" "$SERVICE"
command -v bwm-ng >/dev/null && count bwm-ng bwm-ng -t 1000 -o plain -c 0
