#!/usr/bin/env bash
# Runs the user's road (the gui test suite UserRoadGui: start, import, clean,
# mesh, fill, reduce, save, close, reopen, export, exit) in a build of its own
# made with AddressSanitizer, under Xvfb. Any use of freed memory, overflow or
# leak of our own code fails the run with the sanitizer's report.
#   tools/gui-road.sh [build folder, default build-asan] [extra ctest arguments]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-asan}"
shift || true

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
supp="$root/tools/sanitizers/lsan.supp"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVTN_SANITIZE=address -DVTN_BUILD_BENCH=OFF
# Listing the tests after the link runs the test program: no leak report then.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "${VTN_JOBS:-4}" --target test_app_gui

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --test-dir "$build" -R '^UserRoadGui\.' --output-on-failure --timeout 900 "$@"
