#!/usr/bin/env bash
# Installs what is missing, builds, starts the traffic service and the program
# (under Xvfb when there is no display). The service stops when the program ends.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
# Only the two programs: after test.sh nothing is left to build.
build pellor pellor-trafficd

cleanup() {
  [ -n "${TRAFFICD_PID:-}" ] && kill "$TRAFFICD_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Xvfb on :99"
  Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:99
  for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

if [ -x "$BUILD_DIR/src/trafficd/pellor-trafficd" ]; then
  "$BUILD_DIR/src/trafficd/pellor-trafficd" &
  TRAFFICD_PID=$!
  echo "Traffic service started (pid $TRAFFICD_PID)"
else
  echo "The traffic service is not built yet; starting the program alone."
fi

if [ ! -x "$BUILD_DIR/src/app/pellor" ]; then
  echo "The program did not build: $BUILD_DIR/src/app/pellor is missing." >&2
  exit 1
fi
echo "Starting pellor $*"
status=0
"$BUILD_DIR/src/app/pellor" "$@" || status=$?
echo "pellor ended with status $status"
exit $status
