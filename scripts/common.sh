# Shared by run.sh and test.sh: install what is missing, configure and build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CHECK_DIR=${CHECK_DIR:-$ROOT/build-check}
# The users' locales, which the tests start the programs under.
TEST_LOCALES="nl_BE.UTF-8 fr_BE.UTF-8 de_DE.UTF-8 en_US.UTF-8"

missing_packages() {
  local pkgs=() p
  while read -r p; do
    p=${p%%#*}; p=${p// /}
    [ -n "$p" ] || continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || pkgs+=("$p")
  done < "$ROOT/scripts/packages.txt"
  echo "${pkgs[@]:-}"
}

install_packages() {
  local missing
  missing=$(missing_packages)
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "Installing: $missing"
    sudo apt-get update -qq
    # shellcheck disable=SC2086
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "These Debian packages are missing; install them as root first:" >&2
    echo "  apt-get install $missing" >&2
    exit 1
  fi
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    return 1
  fi
}

# Generates the test locales that are missing (package "locales").
generate_locales() {
  local have missing=() l
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
  for l in $TEST_LOCALES; do
    local short
    short=$(echo "${l%.UTF-8}.utf8" | tr 'A-Z' 'a-z')
    grep -qx "$short" <<<"$have" || missing+=("$l")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Generating locales: ${missing[*]}"
  for l in "${missing[@]}"; do
    as_root sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen || {
      echo "These locales are missing; generate them as root (locale-gen): ${missing[*]}" >&2
      exit 1
    }
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  done
  as_root locale-gen >/dev/null
}

# Quiet when all goes well: the build's output shows only when it fails, and
# only its warnings show when it succeeds (nothing at all when nothing was to do).
quiet_build() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
  else
    grep -E '(warning:|CMake Warning)' "$log" >&2 || true
  fi
  rm -f "$log"
  return "$status"
}

# Configures build/ (the one configuration run.sh and test.sh share) and
# builds the targets named, everything when none is. A configured build/ is
# not configured again: the build itself does that when a CMake file changed.
build() {
  configure_tree "$BUILD_DIR" ON -DCMAKE_BUILD_TYPE=Release
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  quiet_build cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
}

# Configures tree $1 with Ninja, the libraries batched or not as $2 says (ON,
# OFF) and the options after it, unless it already is (a tree left by an older
# configuration with another generator or batching is made anew). The
# ordinary build compiles the libraries in batches: the scripts build from
# scratch far more often than they rebuild one file. The check build compiles
# every file alone, as the default configuration a packager builds does, so a
# file that compiles only beside the files of its batch fails there.
configure_tree() {
  local dir=$1 unity=$2
  shift 2
  local cache=$dir/CMakeCache.txt
  if [ -f "$cache" ] && grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" &&
     grep -qx "VONDREL_UNITY:BOOL=$unity" "$cache"; then
    return 0
  fi
  rm -rf "$cache" "$dir/CMakeFiles"
  quiet_build cmake -G Ninja -S "$ROOT" -B "$dir" -DVONDREL_UNITY="$unity" "$@"
}

# How many tests run at once: most of a test's time is spent waiting for the
# programs and servers it drives, so a machine with few cores runs a few more
# than it has.
test_jobs() {
  local n
  n=$(nproc)
  [ "$n" -ge 4 ] || n=4
  echo "$n"
}

# The check build: clang, everything with -fsanitize=address,undefined, the
# fuzz targets with libFuzzer, every file compiled alone (no batches).
build_checks() {
  # -O1 for the programs' code, -O0 for the tests' own: the checks need no
  # speed, and the build takes far less time.
  CC=clang CXX=clang++ configure_tree "$CHECK_DIR" OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DVONDREL_TEST_OPTIMIZE=-O0 -DVONDREL_FUZZ=ON \
    -DVONDREL_BENCH=OFF -DVONDREL_FUZZ_SECONDS="${VONDREL_FUZZ_SECONDS:-10}"
  grep -qx "VONDREL_FUZZ_SECONDS:STRING=${VONDREL_FUZZ_SECONDS:-10}" "$CHECK_DIR/CMakeCache.txt" ||
    quiet_build cmake "$CHECK_DIR" -DVONDREL_FUZZ_SECONDS="${VONDREL_FUZZ_SECONDS:-10}"
  cmake --build "$CHECK_DIR" --parallel "$(nproc)"
}
