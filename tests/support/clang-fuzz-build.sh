#!/bin/sh
# Configures and builds the fuzz targets with clang (libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer), as the fuzz build of the README does, so
# that the tree keeps compiling with clang as well as with g++. Exits 77
# (skipped) when clang is not installed.
# Usage: clang-fuzz-build.sh <source folder> <build folder>
set -eu
src="$1"
out="$2"
if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "clang is not installed: the fuzz build is not tried"
  exit 77
fi
launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVTN_FUZZ=ON -DVTN_SANITIZE=address,undefined -DVTN_BUILD_BENCH=OFF $launcher >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log"; exit 1; }
targets=$(ninja -C "$out" -t targets all | sed -n 's/^\(fuzz_[a-z_]*\): .*/\1/p' | sort -u)
if [ -z "$targets" ]; then
  echo "no fuzz target was configured"
  exit 1
fi
# shellcheck disable=SC2086
cmake --build "$out" -j "${VTN_JOBS:-4}" --target $targets
