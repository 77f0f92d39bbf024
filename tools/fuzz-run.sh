#!/usr/bin/env bash
# Runs every fuzz target for a while from its corpus (60 seconds each by
# default) in the clang fuzz build, which it configures and builds first.
# New inputs go to a scratch folder, never into the corpus of the tree;
# an input that makes a target fail is kept under the build folder and named.
# Usage: tools/fuzz-run.sh [seconds] [build folder]   (not run by CI)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-fuzz}"
sh "$root/tests/support/clang-fuzz-build.sh" "$root" "$build"
status=0
for target in "$build"/bin/fuzz_*; do
  name="$(basename "$target")"
  corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
  scratch="$build/fuzz-scratch/${name#fuzz_}"
  artifacts="$build/fuzz-artifacts/${name#fuzz_}/"
  mkdir -p "$scratch" "$artifacts"
  echo "== $name for ${seconds}s"
  if ! "$target" "$scratch" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -artifact_prefix="$artifacts" -print_final_stats=1 >"$build/fuzz-$name.log" 2>&1; then
    echo "$name FOUND a failing input (log: $build/fuzz-$name.log):"
    ls "$artifacts"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$build/fuzz-$name.log" | tail -2 || true
  fi
done
exit "$status"
