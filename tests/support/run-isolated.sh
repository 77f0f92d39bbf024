#!/bin/sh
# Runs one test program with a temporary folder of its own under the given
# base, so that tests running side by side in several processes never share
# working files; the folder is removed afterwards.
base="$1"
shift
mkdir -p "$base"
dir=$(mktemp -d "$base/t.XXXXXX") || exit 1
TMPDIR="$dir" "$@"
status=$?
rm -rf "$dir"
exit $status
