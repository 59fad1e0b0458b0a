#!/usr/bin/env bash
# CPU use of the program over a long run with the speed tray icon on and a real
# tray host (run by hand):
#   bench/pellor_cpu.sh [--disk] [seconds]   (default 600: ten minutes)
# Starts a private X server with trayer, the traffic service and pellor on a
# temporary store and data folder (the histogram speed icon chosen), then
# measures pellor's CPU time. It passes below 0.5 % of one core.
# --disk adds the disk window and three drive icons (used space and activity)
# over a fixture machine of three drives whose read and write counters move
# every second.
#   BUILD_DIR   the build folder (default build/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
PELLOR=$BUILD_DIR/src/app/pellor
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
DISK=0
if [ "${1:-}" = "--disk" ]; then DISK=1; shift; fi
SECONDS_TO_RUN=${1:-600}

require_built "$PELLOR" "$SERVICE"
require_tools Xvfb trayer sqlite3

WORK=$(mktemp -d)
cleanup() {
  for p in ${PID:-} ${MOVER_PID:-} ${SERVICE_PID:-} ${TRAYER_PID:-} ${XVFB_PID:-}; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb "$WORK/display"
trayer --edge top --align right --widthtype request --height 22 >/dev/null 2>&1 &
TRAYER_PID=$!

export VONDREL_REGISTRY=$WORK/registry.sqlite XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config
mkdir -p "$WORK/data" "$WORK/config"
"$SERVICE" 2>"$WORK/service.err" &
SERVICE_PID=$!
sleep 1
sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Account','Provider','Other');
  INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Graph','DUTrayIcon','1');
  INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','MinToTray','1');"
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
  MOVER_PID=$!
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','DiskMonitor','1');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Disk','DriveTrayIconType','3');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Disk','DriveList','3;4;5;');"
  VONDREL_SYSROOT=$ROOT_DIR VONDREL_DISK_SPACE=$WORK/space.txt "$PELLOR" 2>"$WORK/pellor.err" &
else
  "$PELLOR" 2>"$WORK/pellor.err" &
fi
PID=$!

measure_cpu "$PID" pellor "$SECONDS_TO_RUN" 0.5 "The program" "$WORK/pellor.err"
cpu_verdict
