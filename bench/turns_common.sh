# Shared by the traffic service's measuring scripts (sourced after
# cpu_common.sh): rounds of fresh processes that take turns, one at a time, on
# one pinned CPU, and a verdict only on a quiet machine.

# The highest one-minute load average seen by load_seen, and the load above
# which no verdict is given: a quarter of the cores.
LOAD_MAX=0
LOAD_LIMIT=$(awk -v n="$(nproc)" 'BEGIN {printf "%.2f", n / 4}')

# load_seen: notes the one-minute load now in LOAD_NOW and the highest so far
# in LOAD_MAX (call it in the script's own shell, not in $(...)).
load_seen() {
  LOAD_NOW=$(awk '{print $1}' /proc/loadavg)
  LOAD_MAX=$(awk -v a="$LOAD_MAX" -v b="$LOAD_NOW" 'BEGIN {print (b > a ? b : a)}')
}

# quiet_enough: true when the load stayed at or below LOAD_LIMIT.
quiet_enough() {
  awk -v a="$LOAD_MAX" -v l="$LOAD_LIMIT" 'BEGIN {exit (a <= l ? 0 : 1)}'
}

# take_turn NAME WARMUP SECONDS COMMAND...: starts COMMAND (on the pinned CPU
# when PIN is set; its standard error to $TURN_DIR/NAME.err), lets it run
# WARMUP seconds, measures it over SECONDS (noting the load at both ends),
# then ends it with SIGTERM and waits for it. Sets TURN_CPU (ms of CPU per second of wall time, the scheduler's
# exact count of its threads), TURN_KB (KB written to the disk per minute,
# /proc/PID/io write_bytes) and TURN_END ("status N" or "signal N").
take_turn() {
  local name=$1 warmup=$2 seconds=$3 pid w0 w1 c0 c1 t0 t1 status
  shift 3
  "${PIN[@]}" "$@" 2>"$TURN_DIR/$name.err" &
  pid=$!
  sleep "$warmup"
  kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$TURN_DIR/$name.err" >&2; exit 1; }
  load_seen
  w0=$(awk '/^write_bytes:/ {print $2}' "/proc/$pid/io")
  c0=$(cpu_sample "$pid")
  t0=$(date +%s%N)
  sleep "$seconds"
  load_seen
  kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$TURN_DIR/$name.err" >&2; exit 1; }
  w1=$(awk '/^write_bytes:/ {print $2}' "/proc/$pid/io")
  c1=$(cpu_sample "$pid")
  t1=$(date +%s%N)
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  TURN_END=$( ((status > 128)) && echo "signal $((status - 128))" || echo "status $status")
  TURN_CPU=$(awk -v c="$(cpu_between "$c0" "$c1")" -v t=$((t1 - t0)) 'BEGIN {printf "%.3f", 1000 * c / t}')
  TURN_KB=$(awk -v w=$((w1 - w0)) -v t=$((t1 - t0)) 'BEGIN {printf "%.1f", w / 1024 / (t / 6e10)}')
}
