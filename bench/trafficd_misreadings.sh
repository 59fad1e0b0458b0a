#!/usr/bin/env bash
# CPU and memory of the traffic service counting many interfaces whose
# counters misread (run by hand):
#   bench/trafficd_misreadings.sh [interfaces] [seconds]
#                                 (default 200 interfaces, 420 s)
# The service runs on a fixture tree (VONDREL_SYSROOT): /proc/net/dev and
# /sys/class/net for "interfaces" cards of 1 Gbit/s, each carrying about
# 1 MB/s, written anew once a second by a writer that keeps clear of the
# second's part where the service samples. Two turns, each with fresh
# processes, a new store and a runtime folder of its own: the counters read
# as they are; then every counter read as zero every other second (the worst
# case for the counting: every window holds half its readings as misreadings,
# and its best path is found anew as they come and leave). Each turn runs
# "seconds" (at least seven minutes: the windows fill in five) and is
# measured from its sixth minute on: the service's CPU in each second (the
# scheduler's exact count of its threads, schedstat), its mean and its
# busiest second; the busiest second of the whole turn after its first
# minute; and its anonymous memory at the end (RssAnon). Then it is ended
# with SIGTERM (status 0 expected).
# Targets, with misreadings: a mean at most 5 ms of CPU a second, no second
# over 20 ms, and at most 4 MB (4096 kB) of anonymous memory more than the
# turn without misreadings. Memory does not depend on the load; the CPU
# verdict (PASS, status 0; FAIL, status 1) is given only when the load stayed
# at or below a quarter of the cores, otherwise "no verdict" (status 2).
#   BUILD_DIR   the build folder (default build/)
#   PIN_CPU     the CPU the service runs on (default: the last one; "none")
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
INTERFACES=${1:-200}
SECONDS_TO_RUN=${2:-420}
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
[ -x "$SERVICE" ] || { echo "Build first: $SERVICE is missing." >&2; exit 1; }
((SECONDS_TO_RUN >= 420)) || echo "(less than seven minutes: the windows are full for less than two)"
pin_command

WORK=$(mktemp -d "${TMPDIR:-/tmp}/trafficd-misreadings.XXXXXX")
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
echo "$INTERFACES interfaces, $SECONDS_TO_RUN s a turn, $(nproc) cores, no CPU verdict above load $(load_limit)."

# run_turn NAME MISREAD(0|1): prints the turn's figures, sets TURN_MEAN,
# TURN_MAX, TURN_ANON.
run_turn() {
  local name=$1 misread=$2 dir
  dir=$WORK/$name
  mkdir -p "$dir/root/proc/net" "$dir/root/proc/sys/kernel/random" "$dir/run" "$dir/data"
  chmod 700 "$dir/run"
  echo "boot-$name" > "$dir/root/proc/sys/kernel/random/boot_id"
  python3 - "$dir" "$INTERFACES" "$misread" "$SECONDS_TO_RUN" "$SERVICE" "${PIN[@]}" <<'PY'
import os, sys, time, subprocess, signal
folder, count, misread, seconds, service = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", int(sys.argv[4]), sys.argv[5]
pin = sys.argv[6:]
root = folder + "/root"
for i in range(count):
    net = f"{root}/sys/class/net/if{i}"
    os.makedirs(net + "/device", exist_ok=True)
    for name, text in (("ifindex", str(i + 2)), ("type", "1"), ("speed", "1000"),
                       ("address", "52:54:00:%02x:%02x:%02x" % (i >> 16 & 255, i >> 8 & 255, i & 255)),
                       ("uevent", f"INTERFACE=if{i}\nIFINDEX={i + 2}")):
        with open(f"{net}/{name}", "w") as f:
            f.write(text + "\n")
rx = [40 << 30 | i << 20 for i in range(count)]
tx = [20 << 30 for i in range(count)]
def write(second):
    lines = ["Inter-|   Receive                                                |  Transmit",
             " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed",
             "    lo: 1000 10 0 0 0 0 0 0 1000 10 0 0 0 0 0 0"]
    for i in range(count):
        rx[i] += 1000000 + (second * 7919 + i * 104729) % 100000
        tx[i] += 100000 + (second * 104729 + i * 7919) % 10000
        r, t = (0, 0) if misread and second % 2 else (rx[i], tx[i])
        lines.append(f"  if{i}: {r} 1000 0 0 0 0 0 0 {t} 1000 0 0 0 0 0 0")
    path = f"{root}/proc/net/dev"
    with open(path + ".new", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".new", path)
env = dict(os.environ, VONDREL_SYSROOT=root, XDG_RUNTIME_DIR=folder + "/run",
           VONDREL_REGISTRY=folder + "/registry.sqlite", XDG_DATA_HOME=folder + "/data")
write(0)
err = open(folder + "/err", "w")
proc = subprocess.Popen(pin + [service], env=env, stderr=err)
def cpu_ns():
    total = 0
    for tid in os.listdir(f"/proc/{proc.pid}/task"):
        try:
            with open(f"/proc/{proc.pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total
per_second = []
start = time.monotonic()
last = cpu_ns()
for second in range(1, seconds + 1):
    # Write just after the steady clock's whole second: the service samples
    # between a quarter and three quarters of a second in.
    target = int(start) + second + 1.02
    time.sleep(max(0.0, target - time.monotonic()))
    if proc.poll() is not None:
        sys.exit(f"the service ended early (status {proc.returncode}); see {folder}/err")
    now = cpu_ns()
    per_second.append((now - last) / 1e6)
    last = now
    write(second)
with open(f"/proc/{proc.pid}/status") as f:
    anon = next(int(l.split()[1]) for l in f if l.startswith("RssAnon:"))
proc.send_signal(signal.SIGTERM)
status = proc.wait(timeout=60)
if status != 0:
    sys.exit(f"the service ended with status {status}; see {folder}/err")
full = per_second[300:]
after_minute = per_second[60:]
busiest = max(range(len(after_minute)), key=lambda k: after_minute[k])
print(f"MEAN {sum(full) / len(full):.3f} MAX {max(full):.3f} BUSIEST {after_minute[busiest]:.3f} AT {busiest + 61} ANON {anon}")
PY
}

figures() { # name misread
  local out
  out=$(run_turn "$1" "$2")
  note_load
  TURN_MEAN=$(awk '{print $2}' <<<"$out")
  TURN_MAX=$(awk '{print $4}' <<<"$out")
  TURN_ANON=$(awk '{print $10}' <<<"$out")
  printf "  %-22s mean %6s ms a second, busiest %6s ms (from the sixth minute); busiest after the first minute %6s ms (second %s); %6s kB anonymous  (%s)\n" \
    "$1" "$TURN_MEAN" "$TURN_MAX" "$(awk '{print $6}' <<<"$out")" "$(awk '{print $8}' <<<"$out")" "$TURN_ANON" "$(load_note)"
}

figures "read as they are" 0
CLEAN_ANON=$TURN_ANON
figures "misread every other s" 1
GROWTH=$((TURN_ANON - CLEAN_ANON))
echo "Misreadings: mean $TURN_MEAN ms (target at most 5), busiest $TURN_MAX ms (at most 20); anonymous memory $GROWTH kB over the turn without (at most 4096)."
((GROWTH <= 4096)) || { echo "FAIL (memory)"; exit 1; }
status=$(awk -v m="$TURN_MEAN" -v x="$TURN_MAX" 'BEGIN {print (m <= 5 && x <= 20) ? 0 : 1}')
verdict "$status"
