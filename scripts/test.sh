#!/usr/bin/env bash
# Installs what is missing, builds and runs every test twice: the ordinary
# build (build/, its libraries compiled in batches) and the check build
# (build-check/: clang with -fsanitize=address,undefined on everything, every
# file compiled alone as the default configuration does, the fuzz targets
# linked with libFuzzer and run briefly on their seeds). Arguments go to both ctest runs.
# VONDREL_TEST_CHECKS=0 runs the ordinary build only; VONDREL_FUZZ_SECONDS sets
# each fuzz target's run (default 10).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
generate_locales
build
status=0
ordinary_suite() {
  (cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$(test_jobs)" --timeout 600 "$@")
}
if [ "${VONDREL_TEST_CHECKS:-1}" = 0 ]; then
  ordinary_suite "$@" || status=1
  exit $status
fi
# The ordinary suite runs while the check build compiles: its tests spend most
# of their time waiting on the programs and servers they drive, and the suite
# passes on a loaded machine. The build shows only its warnings meanwhile.
ordinary_suite "$@" &
suite=$!
checks_built=1
quiet_build build_checks || { status=1; checks_built=0; }
wait "$suite" || status=1
if [ "$checks_built" = 1 ]; then
  # Leaks are not counted: the toolkit keeps its caches to the process's end.
  (cd "$CHECK_DIR" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure --parallel "$(test_jobs)" --timeout 900 "$@") || status=1
fi
exit $status
