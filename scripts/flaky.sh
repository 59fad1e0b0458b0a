#!/usr/bin/env bash
# Runs the ordinary suite N times on a loaded machine and names every test
# that failed at least once, with the runs it failed in.
#
#   scripts/flaky.sh [N] [ctest arguments...]      (N defaults to 5)
#
# FLAKY_LOAD chooses the load beside the suite:
#   stress  (default) stress-ng --cpu on every core for the whole of each run;
#   suites  a second copy of the same run at the same time (its results count too);
#   none    whatever already runs on the machine.
# FLAKY_CHECKS=1 runs the check build (build-check/: clang with the address and
# undefined-behaviour sanitizers) instead of build/; FLAKY_BUILD=0 runs the
# build as it is, without building first. FLAKY_JOBS sets ctest's
# --parallel (default: the number of cores). Each run's output and the
# machine's load average go to build*/flaky/ (FLAKY_LOG_DIR).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=5
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi
load=${FLAKY_LOAD:-stress}
jobs=${FLAKY_JOBS:-$(nproc)}
case "$load" in stress | suites | none) ;; *) echo "FLAKY_LOAD is stress, suites or none, not \"$load\"" >&2; exit 2 ;; esac

install_packages
generate_locales
if [ "${FLAKY_CHECKS:-0}" = 1 ]; then
  [ "${FLAKY_BUILD:-1}" = 0 ] || build_checks
  dir=$CHECK_DIR
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
  timeout=900
else
  [ "${FLAKY_BUILD:-1}" = 0 ] || build
  dir=$BUILD_DIR
  timeout=600
fi
logs=${FLAKY_LOG_DIR:-$dir/flaky}
mkdir -p "$logs"
rm -f "$logs"/run-*.log "$logs"/failed-*.txt

stress_pid=
stop_load() {
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
    stress_pid=
  fi
}
trap stop_load EXIT

# One ctest run into log $1; the names of the tests that failed go to $2.
suite() {
  local log=$1 failed=$2
  shift 2
  (cd "$dir" && ctest --parallel "$jobs" --timeout "$timeout" --output-on-failure "$@") >"$log" 2>&1 || true
  # ctest lists the failures after "The following tests FAILED:" as
  # "<number> - <name> (<why>)".
  sed -n '/The following tests FAILED:/,$p' "$log" |
    sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) \((.*)\).*$/\1 (\2)/p' >"$failed"
}

ctest_args=("$@")
declare -A failures=()
total_runs=0
for i in $(seq "$runs"); do
  if [ "$load" = stress ]; then
    command -v stress-ng >/dev/null || { echo "stress-ng is missing (scripts/packages.txt)" >&2; exit 1; }
    stress-ng --cpu "$(nproc)" --quiet &
    stress_pid=$!
  fi
  before=$(cut -d' ' -f1-3 /proc/loadavg)
  start=$(date +%s)
  if [ "$load" = suites ]; then
    suite "$logs/run-$i-a.log" "$logs/failed-$i-a.txt" "${ctest_args[@]}" &
    other=$!
    suite "$logs/run-$i-b.log" "$logs/failed-$i-b.txt" "${ctest_args[@]}"
    wait "$other"
    names=("$i-a" "$i-b")
  else
    suite "$logs/run-$i.log" "$logs/failed-$i.txt" "${ctest_args[@]}"
    names=("$i")
  fi
  after=$(cut -d' ' -f1-3 /proc/loadavg)
  stop_load
  for n in "${names[@]}"; do
    total_runs=$((total_runs + 1))
    summary=$(grep -E '^[0-9]+% tests passed' "$logs/run-$n.log" || echo "no summary (ctest did not finish)")
    echo "run $n: $summary; $(($(date +%s) - start)) s; load $before -> $after"
    while read -r line; do
      [ -n "$line" ] || continue
      name=${line%% *}
      failures[$name]="${failures[$name]:-} $n${line#"$name"}"
    done <"$logs/failed-$n.txt"
  done
done

if [ ${#failures[@]} -eq 0 ]; then
  echo "No test failed in $total_runs runs (load: $load; logs in $logs)."
  exit 0
fi
echo "Tests that failed at least once in $total_runs runs (load: $load; logs in $logs):"
for name in $(printf '%s\n' "${!failures[@]}" | sort); do
  echo "  $name:${failures[$name]}"
done
exit 1
