#!/usr/bin/env bash
# CPU use of pellor-trafficd over a long run (run by hand):
#   bench/trafficd_cpu.sh [seconds]        (default 600: ten minutes)
# The service counts this machine's real traffic, but into a temporary store
# and data folder, so the user's own figures are not touched. It passes when
# the service used less than 0.1 % of one core.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
SECONDS_TO_RUN=${1:-600}

if [ ! -x "$SERVICE" ]; then
  echo "Build pellor-trafficd first: $SERVICE is missing." >&2
  exit 1
fi

WORK=$(mktemp -d)
cleanup() {
  [ -n "${PID:-}" ] && kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

VONDREL_REGISTRY=$WORK/registry.sqlite XDG_DATA_HOME=$WORK/data "$SERVICE" 2>"$WORK/stderr" &
PID=$!

measure_cpu "$PID" pellor-trafficd "$SECONDS_TO_RUN" 0.1 "The service" "$WORK/stderr"
grep -i "cannot" "$WORK/stderr" >&2 || true
cpu_verdict
