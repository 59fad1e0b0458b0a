#!/usr/bin/env bash
# The traffic service on a host with many busy interfaces (containers,
# bridges, tunnels), run by hand:
#   bench/trafficd_busy.sh [minutes] [interfaces] [rounds]
#                          (default 7 minutes a turn, 200 interfaces, 1 round)
# Each round starts fresh processes that take turns, one at a time, pinned
# to one CPU (PIN_CPU; their helpers kept off it), each for the minutes
# given:
#   busy  pellor-trafficd on a fixture tree (VONDREL_SYSROOT) of that many
#         interfaces, each carrying about 1 MB/s received and 50 KB/s sent
#         (a writer replaces the fixture's /proc/net/dev every second);
#   idle  the same, the counters standing still;
#   and, as root with ip(8), in a network namespace of that many veth
#   interfaces (their peers in another), each sending ten frames of 1000
#   bytes a second (raw frames, no address):
#   netns   pellor-trafficd asking the kernel (rtnetlink);
#   vnstatd vnstat's daemon (its database in a new folder on the disk, the
#           package's settings: interfaces read every 20 s, the database
#           written every 5 min), where it is installed.
# Each service has its own new store and data folder on the disk and its
# live values in a runtime folder on a memory file system, as on a desktop.
# Measured: the CPU of every second (the scheduler's exact count of the
# process's threads, cpu_common.sh), from the tenth second on (the start
# aside): the busiest second and when it fell, the mean and the median; and
# the bytes written to the disk per minute (/proc/PID/io write_bytes) from
# the end of the first minute (the store made, the state file's room
# reserved) to the end. Then each is ended with SIGTERM (a service must end
# with status 0). Printed: each turn with the load, then the median of each
# figure over the rounds and the highest load seen.
# Target: the busiest second of the busy turn under 20 ms of CPU (median over
# the rounds). The verdict (PASS, status 0; FAIL, status 1) is given only when
# the load stayed at or below a quarter of the cores; otherwise "no verdict"
# (status 2).
#   BUILD_DIR  the build folder (default build/)
#   WORK_DIR   where the stores go (default: the build folder; it must be on a
#              disk, not a memory file system)
#   PIN_CPU    the CPU the measured programs run on (default: the last one;
#              "none" lets the scheduler place them)
#   TURNS      the turns to take (default "busy idle netns vnstatd", those that
#              can be had)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
MINUTES=${1:-7}
INTERFACES=${2:-200}
ROUNDS=${3:-1}
SECONDS_TO_RUN=$((MINUTES * 60))
SKIP_S=10
LIMIT_MS=20
require_built "$SERVICE"
require_tools python3
((MINUTES >= 2)) || { echo "at least 2 minutes: the disk writes are measured from the first minute's end" >&2; exit 1; }

pin_command
other_cpus_command
WORK=$(mktemp -d "${WORK_DIR:-$BUILD_DIR}/trafficd-busy.XXXXXX")
NS='' PEER=''
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  [ -z "$NS" ] || ip netns del "$NS" 2>/dev/null || true
  [ -z "$PEER" ] || ip netns del "$PEER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
echo "The disk folder: $(df -T "$WORK" | awk 'NR == 2 {print $2 " on " $1}'); $(nproc) cores, no verdict above load $(load_limit)."

# The fixture tree: loopback and INTERFACES links veth0... in /sys/class/net.
SYSROOT=$WORK/sysroot
mkdir -p "$SYSROOT/proc/net" "$SYSROOT/proc/sys/kernel/random"
echo "bench-boot" > "$SYSROOT/proc/sys/kernel/random/boot_id"
make_link() { # name ifindex type address
  local dir=$SYSROOT/sys/class/net/$1
  mkdir -p "$dir"
  echo "$2" > "$dir/ifindex"
  echo "$3" > "$dir/type"
  echo "$4" > "$dir/address"
  printf 'INTERFACE=%s\nIFINDEX=%s\n' "$1" "$2" > "$dir/uevent"
}
make_link lo 1 772 00:00:00:00:00:00
for ((i = 0; i < INTERFACES; i++)); do
  make_link "veth$i" $((100 + i)) 1 "$(printf '02:00:00:00:%02x:%02x' $((i / 256)) $((i % 256)))"
done

# The fixture's /proc/net/dev, replaced every second (busy) or written once
# (idle).
start_fixture_writer() { # busy|idle
  # The counters the turn before left are no reading of this one.
  rm -f "$SYSROOT/proc/net/dev"
  "${PIN_OTHERS[@]}" python3 - "$SYSROOT" "$INTERFACES" "$1" <<'EOF' &
import os, random, sys, time
root, count, busy = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "busy"
names = ["lo"] + ["veth%d" % i for i in range(count)]
rx = {n: (k << 30) + 5000 for k, n in enumerate(names)}
tx = {n: (k << 28) + 3000 for k, n in enumerate(names)}
rng = random.Random(7)
path = root + "/proc/net/dev"
head = ("Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n")
def write():
    lines = [head]
    for n in names:
        lines.append("%6s: %d 100 0 0 0 0 0 0 %d 100 0 0 0 0 0 0\n" % (n, rx[n], tx[n]))
    with open(path + ".new", "w") as f:
        f.write("".join(lines))
    os.rename(path + ".new", path)
write()
due = time.monotonic()
while True:
    due += 1
    time.sleep(max(0.0, due - time.monotonic()))
    if busy:
        for n in names[1:]:
            rx[n] += 1000000 + rng.randrange(100000)
            tx[n] += 50000 + rng.randrange(10000)
        write()
EOF
  WRITER_PID=$!
  for _ in $(seq 100); do [ -f "$SYSROOT/proc/net/dev" ] && return 0; sleep 0.1; done
  echo "the fixture writer did not start" >&2
  exit 1
}

# sampled_turn NAME COMMAND...: runs COMMAND pinned for SECONDS_TO_RUN,
# taking its CPU every second; sets TURN_MAX (ms, the busiest second),
# TURN_MAX_AT (its second), TURN_MEAN and TURN_MEDIAN (ms of CPU a second),
# TURN_KB (KB written to the disk a minute, from the first minute's end) and
# TURN_END ("status N" or "signal N"); STATE_KB, the size of the file
# STATE_FILE names (when set) before the end.
sampled_turn() {
  local name=$1 pid s t0 prev now w0 w1 status
  shift
  "${PIN[@]}" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  pid=$!
  : > "$WORK/$name.seconds"
  t0=$(date +%s%N)
  prev=$(cpu_sample "$pid")
  for ((s = 1; s <= SECONDS_TO_RUN; s++)); do
    sleep "$(awk -v t0="$t0" -v s="$s" -v now="$(date +%s%N)" 'BEGIN {d = (t0 + s * 1e9 - now) / 1e9; print (d > 0 ? d : 0)}')"
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$WORK/$name.err" >&2; exit 1; }
    now=$(cpu_sample "$pid")
    echo "$s $(cpu_between "$prev" "$now")" >> "$WORK/$name.seconds"
    prev=$now
    ((s == 60)) && w0=$(awk '/^write_bytes:/ {print $2}' "/proc/$pid/io")
    ((s % 60 == 0)) && note_load
  done
  w1=$(awk '/^write_bytes:/ {print $2}' "/proc/$pid/io")
  # The state file as the last minute left it (the exit removes it).
  STATE_KB=-
  [ -z "${STATE_FILE:-}" ] || STATE_KB=$(du -k "$STATE_FILE" 2>/dev/null | cut -f1 || echo -)
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  TURN_END=$( ((status > 128)) && echo "signal $((status - 128))" || echo "status $status")
  TURN_KB=$(awk -v w=$((w1 - w0)) -v m=$((MINUTES - 1)) 'BEGIN {printf "%.1f", w / 1024 / m}')
  read -r TURN_MAX TURN_MAX_AT TURN_MEAN < <(awk -v skip=$SKIP_S '$1 > skip {ms = $2 / 1e6; n++; sum += ms; if (ms > max) {max = ms; at = $1}}
    END {printf "%.1f %d %.2f\n", max, at, sum / n}' "$WORK/$name.seconds")
  TURN_MEDIAN=$(awk -v skip=$SKIP_S '$1 > skip {print $2 / 1e6}' "$WORK/$name.seconds" | sort -g |
    awk '{v[NR] = $1} END {printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
}

service_turn() { # name round [ip netns exec NS]
  local name=$1 dir=$WORK/$1-$2 runtime
  shift 2
  mkdir -p "$dir"
  runtime=$(make_runtime_dir "$dir/run")
  STATE_FILE=$dir/registry.sqlite.trafficd-state sampled_turn "$name" "$@" env VONDREL_REGISTRY="$dir/registry.sqlite" \
    XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$runtime" ${FIXTURE:+VONDREL_SYSROOT="$SYSROOT"} "$SERVICE"
  rm -rf "$runtime"
  grep -iE "cannot|damaged" "$WORK/$name.err" >&2 || true
  [ "$TURN_END" = "status 0" ] || { echo "$name did not end cleanly: $TURN_END" >&2; cat "$WORK/$name.err" >&2; exit 1; }
}

# The network namespace of veth interfaces v0... (their peers in another)
# and their frames.
make_namespace() {
  NS=vondrel-busy-$$ PEER=vondrel-busy-peer-$$
  ip netns add "$NS"
  ip netns add "$PEER"
  ip -n "$NS" link set lo up
  for ((i = 0; i < INTERFACES; i++)); do
    ip link add "v$i" netns "$NS" type veth peer name "v$i" netns "$PEER"
    ip -n "$NS" link set "v$i" up
    ip -n "$PEER" link set "v$i" up
  done
  "${PIN_OTHERS[@]}" ip netns exec "$NS" python3 - "$INTERFACES" <<'EOF' >/dev/null 2>&1 &
import socket, sys, time
count = int(sys.argv[1])
frame = b"\xff" * 6 + b"\x02\x00\x00\x00\x00\x01" + b"\x88\xb5" + bytes(986)
sockets = []
for i in range(count):
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    s.bind(("v%d" % i, 0))
    sockets.append(s)
due = time.monotonic()
while True:
    for s in sockets:
        for _ in range(10):
            try:
                s.send(frame)
            except OSError:
                pass
    due += 1
    time.sleep(max(0.0, due - time.monotonic()))
EOF
}

NAMES=(busy idle)
if [[ " ${TURNS:-netns} " != *" netns "* && " ${TURNS:-vnstatd} " != *" vnstatd "* ]]; then
  :
elif [ "$(id -u)" = 0 ] && command -v ip >/dev/null; then
  make_namespace
  NAMES+=(netns)
  if command -v vnstatd >/dev/null; then NAMES+=(vnstatd); else echo "vnstatd is not installed: measured without it."; fi
else
  echo "(not root or no ip(8): no namespace of veth interfaces, no vnstatd)"
fi
if [ -n "${TURNS:-}" ]; then
  wanted=()
  for name in "${NAMES[@]}"; do [[ " $TURNS " == *" $name "* ]] && wanted+=("$name"); done
  NAMES=("${wanted[@]}")
fi
[[ " ${NAMES[*]} " == *" busy "* ]] || { echo "the busy turn is needed (TURNS)" >&2; exit 1; }
declare -A LABEL=([busy]="pellor-trafficd, $INTERFACES fixture interfaces busy"
                  [idle]="pellor-trafficd, the same interfaces idle"
                  [netns]="pellor-trafficd, $INTERFACES veth interfaces (rtnetlink)"
                  [vnstatd]="vnstatd, the same veth interfaces")
declare -A MAX MEAN MEDIAN KB
echo "$ROUNDS round(s) of $MINUTES minutes a turn; CPU from second $SKIP_S on, disk writes from minute 1 on."
for ((round = 1; round <= ROUNDS; round++)); do
  note_load
  echo "Round $round of $ROUNDS ($(load_note)):"
  order=("${NAMES[@]}")
  ((round % 2)) || order=($(printf '%s\n' "${NAMES[@]}" | tac))
  for name in "${order[@]}"; do
    case $name in
      busy|idle)
        start_fixture_writer "$name"
        FIXTURE=1 service_turn "$name" "$round"
        kill "$WRITER_PID"; wait "$WRITER_PID" 2>/dev/null || true ;;
      netns) FIXTURE='' service_turn netns "$round" ip netns exec "$NS" ;;
      vnstatd)
        dir=$WORK/vnstat-$round
        mkdir -p "$dir/db"
        printf 'DatabaseDir "%s"\nUseLogging 0\nPidFile "%s"\n' "$dir/db" "$dir/vnstat.pid" > "$dir/vnstat.conf"
        sampled_turn vnstatd ip netns exec "$NS" vnstatd -n --config "$dir/vnstat.conf" ;;
    esac
    MAX[$name]+="$TURN_MAX " MEAN[$name]+="$TURN_MEAN " MEDIAN[$name]+="$TURN_MEDIAN " KB[$name]+="$TURN_KB "
    printf "  %-52s busiest second %6s ms (s %s), mean %5s, median %5s ms/s; %7s KB/min written (state file %s KB) (%s)\n" \
      "${LABEL[$name]}" "$TURN_MAX" "$TURN_MAX_AT" "$TURN_MEAN" "$TURN_MEDIAN" "$TURN_KB" "$STATE_KB" "$TURN_END"
  done
done
note_load
echo "Over $ROUNDS round(s) (the highest load seen: $MAX_LOAD_SEEN; $(load_note) at the end):"
for name in "${NAMES[@]}"; do
  echo "  ${LABEL[$name]}"
  # shellcheck disable=SC2086
  echo "    busiest second, ms        $(spread ${MAX[$name]})"
  # shellcheck disable=SC2086
  echo "    mean ms of CPU a second   $(spread ${MEAN[$name]})"
  # shellcheck disable=SC2086
  echo "    median ms a second        $(spread ${MEDIAN[$name]})"
  # shellcheck disable=SC2086
  echo "    KB written a minute       $(spread ${KB[$name]})"
done
# shellcheck disable=SC2086
spread ${MAX[busy]} >/dev/null
echo "Target: the busy turn's busiest second under $LIMIT_MS ms: $SPREAD_MEDIAN."
STATUS=0
awk -v m="$SPREAD_MEDIAN" -v limit=$LIMIT_MS 'BEGIN {exit (m < limit ? 0 : 1)}' || STATUS=1
verdict "$STATUS"
