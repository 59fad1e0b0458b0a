# Shared by the traffic service's measuring scripts (sourced after
# cpu_common.sh): rounds of fresh processes that take turns, one at a time, on
# one pinned CPU (the load and the verdict are cpu_common.sh's).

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
  note_load
  w0=$(awk '/^write_bytes:/ {print $2}' "/proc/$pid/io")
  c0=$(cpu_sample "$pid")
  t0=$(date +%s%N)
  sleep "$seconds"
  note_load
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
