#!/usr/bin/env bash
# Makes docs/screenshot.png: the program's main window, its graph window and
# its tray icons (trayer as the tray host) on a private X server, fed by the
# traffic service reading a fixture /proc/net/dev through VONDREL_SYSROOT.
# Everything runs on a temporary store and data folder; nothing leaves the
# machine (the program's server is pointed at a closed port on 127.0.0.1).
#
#   scripts/screenshot.sh [output.png]     (default docs/screenshot.png)
#
# Needs the built programs (scripts/run.sh or scripts/test.sh build them).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
OUT=${1:-$ROOT/docs/screenshot.png}
PELLOR=$BUILD_DIR/src/app/pellor
TRAFFICD=$BUILD_DIR/src/trafficd/pellor-trafficd
for p in Xvfb openbox trayer import sqlite3 xdotool; do
  command -v "$p" >/dev/null || { echo "$p is missing (scripts/packages.txt)" >&2; exit 1; }
done
[ -x "$PELLOR" ] && [ -x "$TRAFFICD" ] || { echo "build the programs first (scripts/run.sh)" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache
export XDG_RUNTIME_DIR=$WORK/runtime VONDREL_REGISTRY=$WORK/config/vondrel/registry.sqlite
export VONDREL_SYSROOT=$WORK/sysroot VONDREL_NO_SERVICE_START=1
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME/vondrel" "$XDG_DATA_HOME/Vondrel" "$XDG_CACHE_HOME" "$VONDREL_SYSROOT/proc/net"
chmod 700 "$XDG_CONFIG_HOME/vondrel" "$WORK"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The settings: the provider "Other" (usage from the traffic log), the graph
# window open beside the main window, no network use at all.
setting() {  # key name value
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU', '$1', '$2', '$3');"
}
sqlite3 "$VONDREL_REGISTRY" "CREATE TABLE IF NOT EXISTS registry(hive TEXT NOT NULL, key TEXT NOT NULL COLLATE NOCASE, \
name TEXT NOT NULL COLLATE NOCASE, data TEXT NOT NULL, PRIMARY KEY(hive, key, name));"
chmod 600 "$VONDREL_REGISTRY"
setting 'Software\Vondrel\Account' Provider Other
setting 'Software\Vondrel\Hosts' Server 'http://127.0.0.1:9'
setting 'Software\Vondrel' AutoUpdate 1
setting 'Software\Vondrel' StartWithWindows 0
setting 'Software\Vondrel' AlwaysOnTop 0
setting 'Software\Vondrel' DUMeter 1
setting 'Software\Vondrel\Graph' DUTrayIcon 1
setting 'Software\Vondrel' FormLeftfrmMain 300
setting 'Software\Vondrel' FormTopfrmMain 600
setting 'Software\Vondrel' FormLeftfrmGraph 6600
setting 'Software\Vondrel' FormTopfrmGraph 600
setting 'Software\Vondrel\SpeedTest' SpeedTestAuto 0

# This month's days so far in the traffic log: "dd/mm/yyyy;upload MB;download MB;total MB".
today=$(date +%d)
for ((d = 1; d < 10#$today; d++)); do
  up=$((40 + (d * 37) % 90)); down=$((300 + (d * 173) % 900))
  printf '%02d/%s;%d.25;%d.5;%d.75\n' "$d" "$(date +%m/%Y)" "$up" "$down" $((up + down + 1))
done >"$XDG_DATA_HOME/Vondrel/PELLOR-TrafficMonitor.log"

received=2000000000 sent=300000000
netdev() {
  {
    echo "Inter-|   Receive                                                |  Transmit"
    echo " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed"
    echo "    lo:  999999     100    0    0    0     0          0         0   999999     100    0    0    0     0       0          0"
    echo "  eth0: $received 10 0 0 0 0 0 0 $sent 20 0 0 0 0 0 0"
  } >"$VONDREL_SYSROOT/proc/net/dev.new"
  mv "$VONDREL_SYSROOT/proc/net/dev.new" "$VONDREL_SYSROOT/proc/net/dev"
}
netdev

exec 3< <(Xvfb -displayfd 1 -screen 0 640x400x24 -nolisten tcp 2>/dev/null)
PIDS+=($!)
read -r -t 30 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
openbox >/dev/null 2>&1 & PIDS+=($!)
trayer --edge top --align right --widthtype request --height 22 >/dev/null 2>&1 & PIDS+=($!)
"$TRAFFICD" 2>/dev/null & PIDS+=($!)
# The program finds its tray host and window manager only when they are up.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xwininfo -root -tree 2>/dev/null | grep -q '"panel"' && break
  sleep 0.1
done
"$PELLOR" >/dev/null 2>&1 & PIDS+=($!)
for _ in $(seq 60); do
  xdotool search --onlyvisible --name '^Vondrel 5' >/dev/null 2>&1 && break
  sleep 0.5
done

# Forty seconds of traffic that rises and falls, in quarter-second steps, so
# the graph and the tray icons have something to show.
for i in $(seq 160); do
  step=$(( (i / 4) % 10 )); step=$(( step < 5 ? step : 10 - step ))
  received=$((received + 60000 + step * 40000))
  sent=$((sent + 12000 + (5 - step) * 4000))
  netdev
  sleep 0.25
done
mkdir -p "$(dirname "$OUT")"
import -window root "$OUT"
echo "$OUT"
