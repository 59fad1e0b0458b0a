#!/usr/bin/env bash
# CPU use of the program as a user runs it, beside the bare Qt tray program
# and conky (run by hand):
#   bench/pellor_cpu.sh [--disk] [seconds] [rounds]   (default 60 s, 7 rounds)
# Everything runs on one private desktop: an X server with a window manager
# (openbox) and a tray host (trayer), a session bus, and (as root) a network
# namespace of its own whose counters move by a different amount every
# second. The subjects: the program with the window hidden in the tray and
# the histogram speed icon, the same with the meter (each with its own store
# and traffic service), bench/tray_floor (a bare Qt program that redraws one
# tray icon a second from /proc/net/dev, sends it to the tray only when it
# changed, as the program does, and makes one https request) and conky (a
# one-second network configuration in its own window, when installed). The
# program and the floor make their one https request at start to a loopback
# server, with nothing added to the authorities they trust (the same for
# both: see start_https).
# Each round starts every subject afresh, one at a time, on the one CPU
# PIN_CPU (their helpers, the traffic services, kept off it), in an order
# that turns each round: each runs its start and 40 s more (the program's
# start is over by then: the update check's connection is let go after 20 s
# without use and the memory it leaves given back 5 s later, the start's
# freed heap at 30 s), then its CPU time (the whole process's, every thread,
# ended ones included) is measured over the seconds asked, and it ends.
# Printed: each round's figures in milliseconds of CPU per second of wall
# time with the program's ratios to the floor, then the median and the
# spread (lowest, highest) of every figure and ratio over the rounds, and the
# load. Target: the median ratio to the floor at most 1.1 for both icons; no
# verdict at a load above a quarter of the cores (see verdict).
# --disk adds the disk window and three drive icons (used space and activity)
# over a fixture machine of three drives whose read and write counters move
# every second.
#   BUILD_DIR   the build folder (default build/)
#   PIN_CPU     the CPU every measured program runs on (default: the last
#               one; "none" lets the scheduler place them)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
with_session_bus "$0" "$@"
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
FLOOR=$BUILD_DIR/bench/tray_floor
DISK=0
if [ "${1:-}" = "--disk" ]; then DISK=1; shift; fi
SECONDS_TO_RUN=${1:-60}
ROUNDS=${2:-7}
TARGET=1.1
WARMUP=40

require_built "$PELLOR" "$SERVICE" "$FLOOR"
require_tools Xvfb openbox trayer sqlite3 python3 xprop

start_session
IFACE=$(awk -F: 'NR > 2 {gsub(/ /, "", $1); if ($1 != "lo") {print $1; exit}}' /proc/net/dev)
echo "Counting ${IFACE:-no interface} (network namespace: ${VONDREL_BENCH_NETNS:-none}); $ROUNDS rounds of ${SECONDS_TO_RUN} s."
pin_command
other_cpus_command

if [ "$DISK" = 1 ]; then
  # C: "/" (sda1), D: "/data" (sdb1, "Data"), E: "/mnt/b" (sdb2).
  ROOT_DIR=$WORK/sysroot
  for p in sda/sda1 sdb/sdb1 sdb/sdb2; do
    mkdir -p "$ROOT_DIR/sys/block/$p"
    echo 1 > "$ROOT_DIR/sys/block/$p/partition"
  done
  echo 0 > "$ROOT_DIR/sys/block/sda/removable"
  echo 0 > "$ROOT_DIR/sys/block/sdb/removable"
  mkdir -p "$ROOT_DIR/dev/disk/by-label" "$ROOT_DIR/proc/self"
  ln -s ../../sdb1 "$ROOT_DIR/dev/disk/by-label/Data"
  printf '%s\n' "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw" \
    "28 1 8:17 / /data rw,relatime shared:2 - ext4 /dev/sdb1 rw" \
    "29 1 8:18 / /mnt/b rw,relatime shared:3 - ext4 /dev/sdb2 rw" > "$ROOT_DIR/proc/self/mountinfo"
  printf '/\t%s\t%s\n/data\t%s\t%s\n/mnt/b\t%s\t%s\n' 1048576000 524288000 1048576000 209715200 \
    524288000 524288000 > "$WORK/space.txt"
  # The counters move by turns: reading on C:, writing on D:, then nothing.
  (
    n=0 r=0 w=0
    while :; do
      n=$((n + 1))
      case $((n % 3)) in
        0) r=$((r + 2000)) ;;
        1) w=$((w + 2000)) ;;
      esac
      printf '   8 1 sda1 10 0 %s 5 20 0 0 7 0 9 12 0 0 0 0 0 0\n   8 17 sdb1 10 0 0 5 20 0 %s 7 0 9 12 0 0 0 0 0 0\n   8 18 sdb2 10 0 0 5 20 0 0 7 0 9 12 0 0 0 0 0 0\n' \
        "$r" "$w" > "$ROOT_DIR/proc/diskstats.new"
      mv "$ROOT_DIR/proc/diskstats.new" "$ROOT_DIR/proc/diskstats"
      sleep 1
    done
  ) >/dev/null 2>&1 &
  FIXTURE_PIDS+=($!)
  # Off the measured CPU, as the traffic services.
  [ "${#PIN_OTHERS[@]}" -eq 0 ] || taskset -pc "${PIN_OTHERS[2]}" "$!" >/dev/null
fi

# start_program ICON-SETTING: a fresh store, traffic service and program
# showing that speed icon; sets STARTED to the program's process id.
start_program() {
  local run=$WORK/run-$1-$round
  start_store "$run" "$1"
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','MinToTray','1');"
  if [ "$DISK" = 1 ]; then
    sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','DiskMonitor','1');
      INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Disk','DriveTrayIconType','3');
      INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Disk','DriveList','3;4;5;');"
    VONDREL_SYSROOT=$ROOT_DIR VONDREL_DISK_SPACE=$WORK/space.txt "${PIN[@]}" "$PELLOR" 2>"$run/pellor.err" &
  else
    "${PIN[@]}" "$PELLOR" 2>"$run/pellor.err" &
  fi
  STARTED=$!
  PIDS+=("$STARTED")
}

# start_subject NAME: starts the subject of that name afresh; sets STARTED.
start_subject() {
  case $1 in
    "pellor (histogram icon)") start_program 1 ;;
    "pellor (meter icon)") start_program 2 ;;
    "Qt tray floor")
      "${PIN[@]}" "$FLOOR" "https://127.0.0.1:$HTTPS_PORT/" 2>>"$WORK/floor.err" &
      STARTED=$!
      PIDS+=("$STARTED")
      ;;
    conky)
      "${PIN[@]}" conky -c "$WORK/conky.conf" >/dev/null 2>&1 &
      STARTED=$!
      PIDS+=("$STARTED")
      ;;
  esac
}

SUBJECTS=("pellor (histogram icon)" "pellor (meter icon)" "Qt tray floor")
if command -v conky >/dev/null; then
  conky_config "$WORK/conky.conf" "${IFACE:-lo}"
  SUBJECTS+=(conky)
fi

declare -A ROUND_MS FIRST_MS
for ((round = 1; round <= ROUNDS; round++)); do
  note_load
  echo "Round $round of $ROUNDS ($(load_note)):"
  # The order turns by one subject each round.
  n=${#SUBJECTS[@]}
  for ((k = 0; k < n; k++)); do
    name=${SUBJECTS[$(((k + round - 1) % n))]}
    start_subject "$name"
    measure_together "$SECONDS_TO_RUN" "$name=$STARTED"
    ROUND_MS[$name]+="${CPU_MS[$name]} "
    FIRST_MS[$name]+="${START_CPU_MS[$name]} "
    stop_all
  done
  for icon in histogram meter; do
    p=${CPU_MS["pellor ($icon icon)"]}
    ROUND_MS["$icon / floor"]+="$(ratio "$p" "${CPU_MS["Qt tray floor"]}") "
    ROUND_MS["$icon / conky"]+="$(ratio "$p" "${CPU_MS[conky]:-}") "
    echo "  pellor ($icon icon) / floor: $(ratio "$p" "${CPU_MS["Qt tray floor"]}")   / conky: $(ratio "$p" "${CPU_MS[conky]:-}")"
  done
done
grep -h "request done" "$WORK/floor.err" | sort | uniq -c | sed 's/^/  floor: /' || true
echo "Over $ROUNDS rounds of $SECONDS_TO_RUN s ($(load_note) at the end), ms of CPU per second:"
for name in "${SUBJECTS[@]}"; do
  # shellcheck disable=SC2086
  printf "  %-26s %s\n" "$name" "$(spread ${ROUND_MS[$name]})"
done
echo "CPU in each start's first $WARMUP s, ms:"
for name in "${SUBJECTS[@]}"; do
  # shellcheck disable=SC2086
  printf "  %-26s %s\n" "$name" "$(spread ${FIRST_MS[$name]})"
done
STATUS=0
for icon in histogram meter; do
  # shellcheck disable=SC2086
  printf "  %-26s %s   (target: median at most %s)\n" "$icon / floor" "$(spread ${ROUND_MS["$icon / floor"]})" "$TARGET"
  # shellcheck disable=SC2086
  spread ${ROUND_MS["$icon / floor"]} >/dev/null
  awk -v r="$SPREAD_MEDIAN" -v t="$TARGET" 'BEGIN {exit (r != "" && r != "-" && r <= t ? 0 : 1)}' || STATUS=1
  # shellcheck disable=SC2086
  [ -z "${ROUND_MS[conky]:-}" ] || printf "  %-26s %s\n" "$icon / conky" "$(spread ${ROUND_MS["$icon / conky"]})"
done
verdict "$STATUS"
