#!/usr/bin/env bash
# What the program's heap holds a while after its start, beside the bare Qt
# tray program's (run by hand):
#   bench/pellor_heap.sh [seconds] [shown|hidden]   (default: 60 s, window shown)
# Runs the program (histogram speed icon, its own store and traffic
# service) and bench/tray_floor under heaptrack, one after the other, on the
# same private desktop, loopback HTTPS server and counters as
# bench/pellor_soak.sh; ends each with SIGKILL after the seconds asked, so
# that what heaptrack counts as leaked is exactly what was live then, and
# prints each one's live heap by the call sites that hold it. An
# allocation count does not move with the machine's load: this finds and
# proves a gain on a busy machine, where the soak gives no verdict.
#   BUILD_DIR   the build folder (default build/)
#   KEEP_DIR    keeps the heaptrack files and their folded stacks of live
#               bytes there (for heaptrack_gui or heaptrack_print)
#   TOP         how many call sites are shown (default 40)
#   PELLOR      another build's program to measure
#   SUBJECTS    which of "pellor floor" to run (default: both)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cpu_common.sh"
. "$ROOT/bench/session_common.sh"
in_traffic_namespace "$0" "$@"
with_session_bus "$0" "$@"
PELLOR=${PELLOR:-$BUILD_DIR/src/app/pellor}
SERVICE=$BUILD_DIR/src/trafficd/pellor-trafficd
FLOOR=$BUILD_DIR/bench/tray_floor
SECONDS_TO_RUN=${1:-60}
WINDOW=${2:-shown}

require_built "$PELLOR" "$SERVICE" "$FLOOR"
require_tools Xvfb openbox trayer sqlite3 python3 xprop heaptrack heaptrack_print

start_session
OUT=${KEEP_DIR:-$WORK}
mkdir -p "$OUT"

# anon_by_mapping PID: the process's anonymous pages (kB) by what they lie
# in: each library's writable data, the heap, stacks, other anonymous maps.
anon_by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6 ? $6 : "[anonymous]"); sub(/.*\//, "", name)}
       /^Anonymous:/ {kb[name] += $2; total += $2}
       END {for (n in kb) if (kb[n] > 0) printf "    %6d  %s\n", kb[n], n; printf "    %6d  total\n", total}' \
    "/proc/$1/smaps" | sort -rn | head -n 40
}

# mappings NAME COMMAND...: runs the command alone (no heaptrack) for the
# seconds asked and prints its anonymous memory by mapping, then ends it.
mappings() {
  local name=$1 pid
  shift
  "$@" >"$WORK/$name.plain.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  sleep "$SECONDS_TO_RUN"
  kill -0 "$pid" 2>/dev/null || { echo "$name ended early." >&2; exit 1; }
  echo "== $name at $SECONDS_TO_RUN s ($(load_note)): $(grep -E '^RssAnon' "/proc/$pid/status" | tr -s ' ')"
  echo "  anonymous pages by mapping (kB):"
  anon_by_mapping "$pid"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# live_sites FOLDED: the live bytes of heaptrack's folded stacks (one stack
# a line, outermost frame first, then the bytes) by call site: the deepest
# frame of the program's own code and the first library function it called,
# largest first, then the total.
live_sites() {
  python3 - "$1" "${TOP:-40}" <<'PY'
import collections, re, sys
own = re.compile(r"^(main$|(mainwindow|settings|ui|core|lang|platform|providers|nettools|stats|base|vb)::)")
sites = collections.Counter()
total = 0
for line in open(sys.argv[1]):
    stack, _, n = line.rstrip("\n").rpartition(" ")
    frames = [re.sub(r" \(.*", "", f) for f in stack.split(";") if f]
    named = [f for f in frames if not f.startswith("0x")]
    mine = [i for i, f in enumerate(named) if own.match(f)]
    if mine:
        below = named[mine[-1] + 1:mine[-1] + 2]
        site = " > ".join(named[mine[-1]:mine[-1] + 1] + below)
    else:
        site = "(no own frame) " + " > ".join(named[:3])
    sites[site[:160]] += int(n)
    total += int(n)
for site, n in sites.most_common(int(sys.argv[2])):
    print("    %8.1f kB  %s" % (n / 1024, site))
print("    %8.1f kB  live in all" % (total / 1024))
PY
}

# profile NAME COMMAND...: runs the command under heaptrack for the seconds
# asked, ends it, and prints its live heap by call site.
profile() {
  local name=$1 pid file child exe
  shift
  heaptrack -o "$OUT/$name" "$@" >"$WORK/$name.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  sleep "$SECONDS_TO_RUN"
  # heaptrack's shell runs the program as one child beside its own
  # interpreter: only the program ends here.
  exe=$(readlink -f "$1")
  for child in $(ps --ppid "$pid" -o pid=); do
    [ "$(readlink -f "/proc/$child/exe" 2>/dev/null)" = "$exe" ] && kill -KILL "$child"
  done
  wait "$pid" 2>/dev/null || true
  file=$(ls "$OUT/$name".*zst "$OUT/$name".*gz 2>/dev/null | head -n 1 || true)
  [ -n "$file" ] || { echo "heaptrack wrote nothing for $name:" >&2; cat "$WORK/$name.out" >&2; exit 1; }
  # Every allocation counts, also those heaptrack's own list calls known leaks.
  heaptrack_print -f "$file" --disable-builtin-suppressions --print-leaks 0 --print-peaks 0 \
    --print-allocators 0 --print-temporary 0 --flamegraph-cost-type leaked \
    -F "$OUT/$name.folded" >/dev/null 2>&1 || true
  echo "== $name under heaptrack at $SECONDS_TO_RUN s ($(load_note)): live heap by call site"
  live_sites "$OUT/$name.folded"
}

# The program's store: its service, the histogram icon, the loopback server.
new_store() {
  start_store "$WORK/pellor-$1" 1
  if [ "$WINDOW" = hidden ]; then
    sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel','MinToTray','1');"
  fi
}
for subject in ${SUBJECTS:-pellor floor}; do
  case $subject in
    pellor)
      new_store "plain"
      mappings pellor "$PELLOR"
      new_store "heaptrack"
      profile pellor "$PELLOR"
      ;;
    floor)
      mappings floor "$FLOOR" "https://127.0.0.1:$HTTPS_PORT/"
      profile floor "$FLOOR" "https://127.0.0.1:$HTTPS_PORT/"
      ;;
  esac
done
