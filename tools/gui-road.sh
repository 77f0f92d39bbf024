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
  -DVTN_SANITIZE=address -DVTN_BUILD_BENCH=OFF \
  "-DVTN_LSAN_OPTIONS=suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0:exitcode=0"
# Listing the tests after the link runs the test program: no leak report then.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "${VTN_JOBS:-4}" --target test_app_commands_gui

# Leaks are told apart below: the test process starts wx more than once, and
# wx leaves its modules' objects of a second start behind (any gui test of
# the application shows them); only leaks that our own code allocated fail.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0:exitcode=0"
log="$build/gui-road.log"
set +e
xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --test-dir "$build" -R '^UserRoadGui\.' -V --timeout 900 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
/usr/bin/python3 - "$log" "$root" <<'PY' || status=1
import re, sys
text = open(sys.argv[1], errors="replace").read()
root = sys.argv[2]
ours = other = 0
for block in re.split(r"\n(?=(?:\d+: )?(?:Direct|Indirect) leak of )", text):
    m = re.match(r"(?:\d+: )?(Direct|Indirect) leak of (\d+) byte", block)
    if not m:
        continue
    frames = re.findall(r"#\d+ 0x[0-9a-f]+ (?:in )?(.*)", block)
    mine = [f for f in frames if ("../" in f or root in f) and "libsanitizer" not in f]
    if mine:
        ours += 1
        print("LEAK of our code (%s, %s bytes):\n  %s" % (m.group(1), m.group(2), "\n  ".join(mine[:8])))
    else:
        other += int(m.group(2))
print("gui-road: %d leak(s) of our code; %d bytes left by wx itself not counted" % (ours, other))
sys.exit(1 if ours else 0)
PY
if grep -q "ERROR: AddressSanitizer" "$log"; then
  echo "gui-road: AddressSanitizer found an error (see $log)"
  status=1
fi
exit "$status"
