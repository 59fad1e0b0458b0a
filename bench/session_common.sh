# Shared by the scripts of this folder that run the program as a user does
# (sourced, not run; after cpu_common.sh): counters that move in a network
# namespace of their own, a desktop session on a private X server, and a
# loopback HTTPS server for the one request a tray program makes at start.

# in_traffic_namespace SCRIPT ARGS...: when run as root with ip(8), and not
# yet inside, runs SCRIPT again inside a fresh network namespace whose one
# interface (veth0, 10.77.0.1) carries a little traffic every second to a
# peer namespace, an amount that changes from one second to the next (a
# burst of 1 to 15 datagrams of 1000 bytes, in a fixed order that repeats
# every 14 seconds), so every reader of /proc/net/dev sees counters that move
# by a different step each second and a speed picture has something new to
# show each second; removes both namespaces afterwards and ends with the
# script's status. Otherwise returns (the machine's own counters are read).
in_traffic_namespace() {
  [ -n "${VONDREL_BENCH_NETNS:-}" ] && return 0
  if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
    echo "(not root or no ip(8): the machine's own counters are read)"
    return 0
  fi
  local ns=vondrel-bench-$$ peer=vondrel-peer-$$ status=0 traffic_pid
  ip netns add "$ns" && ip netns add "$peer" || { echo "cannot make a network namespace" >&2; exit 1; }
  ip link add veth0 netns "$ns" type veth peer name veth1 netns "$peer"
  ip -n "$ns" addr add 10.77.0.1/24 dev veth0
  ip -n "$peer" addr add 10.77.0.2/24 dev veth1
  ip -n "$ns" link set lo up
  ip -n "$ns" link set veth0 up
  ip -n "$peer" link set veth1 up
  ip netns exec "$ns" python3 -c '
import socket, time
bursts = [3, 11, 6, 1, 14, 8, 4, 12, 2, 9, 15, 5, 10, 7]
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
payload = bytes(1000)
due = time.monotonic()
second = 0
while True:
    for _ in range(bursts[second % len(bursts)]):
        try:
            sender.sendto(payload, ("10.77.0.2", 9))
        except OSError:
            pass
    second += 1
    due += 1
    time.sleep(max(0.0, due - time.monotonic()))
' >/dev/null 2>&1 &
  traffic_pid=$!
  VONDREL_BENCH_NETNS=$ns VONDREL_BENCH_PEER_NETNS=$peer ip netns exec "$ns" "$@" || status=$?
  kill "$traffic_pid" 2>/dev/null || true
  wait "$traffic_pid" 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  ip netns del "$peer" 2>/dev/null || true
  exit "$status"
}

# Inside that namespace (a script run by in_traffic_namespace):
# traffic_work_dir: a temporary folder in WORK, removed at the end with every
# background job the script started.
traffic_work_dir() {
  WORK=$(mktemp -d)
  TURN_DIR=$WORK
  trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"' EXIT
}

# add_idle_veths COUNT: COUNT idle veth interfaces (idle1, idle2...), their
# peers in the peer namespace, all up.
add_idle_veths() {
  [ -n "${VONDREL_BENCH_NETNS:-}" ] || return 0
  local i
  for ((i = 1; i <= $1; i++)); do
    ip link add "idle$i" type veth peer name "idle$i" netns "$VONDREL_BENCH_PEER_NETNS" && ip link set "idle$i" up &&
      ip -n "$VONDREL_BENCH_PEER_NETNS" link set "idle$i" up
  done
}

# start_churn: with CHURN set (seconds), a veth pair (churn0, its peer in the
# peer namespace) made, then deleted, each after CHURN seconds, all along in
# the background, as on a host that starts and stops containers.
start_churn() {
  [ -n "${CHURN:-}" ] && [ -n "${VONDREL_BENCH_NETNS:-}" ] || return 0
  (
    while :; do
      ip link add churn0 type veth peer name churn0 netns "$VONDREL_BENCH_PEER_NETNS" 2>/dev/null &&
        ip link set churn0 up 2>/dev/null
      sleep "$CHURN"
      ip link del churn0 2>/dev/null
      sleep "$CHURN"
    done
  ) &
  echo "A veth pair is deleted and made again every $CHURN s."
}

# start_desktop FOLDER: a private X server with openbox and trayer (pids in
# DESKTOP_PIDS); the script runs under a session bus of its own (see
# with_session_bus).
start_desktop() {
  start_xvfb "$1/display"
  DESKTOP_PIDS=("$XVFB_PID")
  openbox >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  trayer --edge top --align right --widthtype request --height 22 >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  # The tray host owns the tray selection once it is up.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
    sleep 0.1
  done
}

# start_https FOLDER: a loopback HTTPS server (the tests' certificate) that
# answers every GET with a short text; sets HTTPS_PORT and HTTPS_PID. Nothing
# is added to the authorities either side trusts (no VONDREL_CA_FILE): the
# program and the floor each make the same TLS handshake with their TLS
# library's own set-up, as on a user's machine, and refuse the same
# certificate at its end. Trusting a test authority would make a Qt program
# parse the whole system list of authorities (2.6 MB of heap), which a bare
# program never does.
start_https() {
  local certs=$ROOT/tests/support/certs
  python3 - "$1/https-port" "$certs" >/dev/null 2>&1 <<'PY' &
import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"0"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2] + "/server.pem", sys.argv[2] + "/server.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
PY
  HTTPS_PID=$!
  for _ in $(seq 100); do [ -s "$1/https-port" ] && break; sleep 0.1; done
  HTTPS_PORT=$(cat "$1/https-port")
  unset VONDREL_CA_FILE
}

# start_store RUN ICON-SETTING: one copy's store and traffic service in RUN
# (its variables exported for the program started next), with provider
# "Other", that speed icon and the loopback server; the service's process id
# goes to PIDS. The service keeps off the measured CPU (PIN_OTHERS, when
# set).
start_store() {
  local run=$1
  mkdir -p "$run/data" "$run/config"
  export VONDREL_REGISTRY=$run/registry.sqlite XDG_DATA_HOME=$run/data XDG_CONFIG_HOME=$run/config
  ${PIN_OTHERS[@]+"${PIN_OTHERS[@]}"} "$SERVICE" 2>"$run/service.err" &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$VONDREL_REGISTRY" ] && break; sleep 0.1; done
  sqlite3 "$VONDREL_REGISTRY" "INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Account','Provider','Other');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Graph','DUTrayIcon','$2');
    INSERT OR REPLACE INTO registry VALUES('HKCU','Software\\Vondrel\\Hosts','Server','127.0.0.1:$HTTPS_PORT');"
}

# with_session_bus SCRIPT ARGS...: runs the script again under a session bus
# of its own when it has none (a desktop has one).
with_session_bus() {
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$@"
  fi
}

# conky_config FILE INTERFACE: a conky configuration showing the interface's
# speeds and totals, updated every second, in a window of its own.
conky_config() {
  cat > "$1" <<CONKY
conky.config = {
  out_to_x = true, out_to_console = false, own_window = true, own_window_type = 'normal',
  double_buffer = true, update_interval = 1, total_run_times = 0, background = false,
  use_xft = false, minimum_width = 200, minimum_height = 40,
}
conky.text = [[
Down \${downspeed $2} Up \${upspeed $2}
Total \${totaldown $2} / \${totalup $2}
]]
CONKY
}

# start_session: what the program's scripts run in: a work folder (WORK), a
# private desktop, the loopback HTTPS server and a runtime folder of their
# own (XDG_RUNTIME_DIR; the service is never started by the program). The
# processes a script starts go in PIDS (stop_all ends them and waits) or, for
# the ones that serve the whole run, FIXTURE_PIDS; at exit everything is
# ended and the folders removed.
PIDS=()
FIXTURE_PIDS=()
stop_all() {
  local p
  for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PIDS=()
}
end_session() {
  local p
  stop_all
  for p in ${FIXTURE_PIDS[@]:-} ${HTTPS_PID:-} ${DESKTOP_PIDS[@]:-}; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK" ${RUNTIME:+"$RUNTIME"}
}
start_session() {
  WORK=$(mktemp -d)
  trap end_session EXIT
  start_desktop "$WORK"
  start_https "$WORK"
  RUNTIME=$(make_runtime_dir "$WORK/run")
  export XDG_RUNTIME_DIR=$RUNTIME VONDREL_NO_SERVICE_START=1
}
