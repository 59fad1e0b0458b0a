#!/usr/bin/env bash
# Anonymous memory of the running traffic service with many interfaces (run
# by hand):
#   bench/trafficd_memory.sh [interfaces] [seconds]
#                            (default 200 interfaces, 360 s)
# As root, the service runs in a network namespace of its own whose
# interface veth0 carries traffic that changes every second, beside
# "interfaces" less one idle veth interfaces (their peers in the traffic's
# peer namespace): every one is counted (the setting MonitorAdapter is empty),
# each with its window of readings, which holds five minutes of them once the
# service has run that long. The service counts into a new temporary store
# with its live values on a private runtime folder, as on a desktop, for the
# seconds asked (at least six minutes, so that the windows are full), and its
# anonymous memory (RssAnon of /proc/PID/status: what it allocated itself) is
# read at the end, with the highest seen on the way (read every ten seconds);
# then it is ended with SIGTERM (it must end with status 0). With
# BASE_BUILD_DIR set, the service built there takes the same turn first (the
# one of an earlier version, to compare with), and the growth is printed.
# Target: at most 1024 kB more than the earlier version's. Memory does not
# depend on the machine's load; the load is printed all the same.
#   BUILD_DIR       the build folder (default build/)
#   BASE_BUILD_DIR  a build folder of the version to compare with (optional)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
INTERFACES=${1:-200}
SECONDS_TO_RUN=${2:-360}
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
require_built "$SERVICE"
((SECONDS_TO_RUN >= 360)) || echo "(less than six minutes: the windows are not full yet)"

traffic_work_dir
add_idle_veths $((INTERFACES - 1))
echo "Interfaces in /proc/net/dev: $(($(wc -l < /proc/net/dev) - 2)) (network namespace: ${VONDREL_BENCH_NETNS:-none}); $SECONDS_TO_RUN s a turn; $(nproc) cores."

anon_kb() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }

# run_turn NAME SERVICE: sets TURN_ANON (kB at the end) and TURN_PEAK.
run_turn() {
  local name=$1 service=$2 dir pid status waited=0 now
  dir=$WORK/$name
  mkdir -p "$dir"
  local runtime
  runtime=$(make_runtime_dir "$dir/run")
  env XDG_RUNTIME_DIR="$runtime" VONDREL_REGISTRY="$dir/registry.sqlite" XDG_DATA_HOME="$dir/data" \
    "$service" 2>"$dir/err" &
  pid=$!
  TURN_PEAK=0
  while ((waited < SECONDS_TO_RUN)); do
    sleep 10
    waited=$((waited + 10))
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$dir/err" >&2; exit 1; }
    now=$(anon_kb "$pid")
    ((now > TURN_PEAK)) && TURN_PEAK=$now
  done
  note_load
  TURN_ANON=$(anon_kb "$pid")
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  rm -rf "$runtime"
  [ "$status" = 0 ] || { echo "$name did not end cleanly: status $status" >&2; cat "$dir/err" >&2; exit 1; }
  printf "  %-30s %7s kB anonymous at the end, %7s kB at most  (%s)\n" "$name" "$TURN_ANON" "$TURN_PEAK" "$(load_note)"
}

BASE=
if [ -n "${BASE_BUILD_DIR:-}" ]; then
  require_built "$BASE_BUILD_DIR/src/trafficd/pellor-trafficd"
  run_turn "earlier version" "$BASE_BUILD_DIR/src/trafficd/pellor-trafficd"
  BASE=$TURN_ANON
fi
run_turn "pellor-trafficd" "$SERVICE"
[ -n "$BASE" ] || exit 0
GROWTH=$((TURN_ANON - BASE))
echo "Growth over the earlier version: $GROWTH kB (target: at most 1024 kB)."
((GROWTH <= 1024))
