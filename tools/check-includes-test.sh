#!/usr/bin/env bash
# The include check passes on a small tree that keeps the order and fails,
# naming the file, on each kind of planted violation.
set -u
check="$(cd "$(dirname "$0")" && pwd)/check-includes.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

clean_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/core/runtime" "$work/tree/core/mesh" "$work/tree/core/meshing" \
           "$work/tree/core/meshproc" "$work/tree/platform/system"
  printf '#pragma once\n#include <vector>\n' > "$work/tree/core/runtime/Table.h"
  printf '#include "core/runtime/Table.h"\n#include "core/mesh/Mesh.h"\n' > "$work/tree/core/mesh/Mesh.cpp"
  printf '#pragma once\n#include "core/runtime/Table.h"\n' > "$work/tree/core/mesh/Mesh.h"
  printf '#include "core/mesh/Mesh.h"\n' > "$work/tree/core/meshing/Meshing.cpp"
  printf '#include <unistd.h>\n#include <sys/stat.h>\n' > "$work/tree/platform/system/File.cpp"
}

# expect <pass|fail> <description> [file content-to-append]
expect() {
  local want="$1" what="$2" file="${3:-}" line="${4:-}"
  clean_tree
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$work/tree/$file")"
    printf '%s\n' "$line" >> "$work/tree/$file"
  fi
  local out rc
  out="$("$check" "$work/tree" 2>&1)"; rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: $what: the check refused a sound tree:"; echo "$out"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $rc -eq 0 ] || ! grep -q "^$file:" <<<"$out"; }; then
    echo "FAIL: $what: the check did not name $file (exit $rc):"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

expect pass "a tree in order"
expect pass "a folder includes a lower one" core/meshproc/Proc.cpp '#include "core/mesh/Mesh.h"'
expect fail "a lower folder includes a higher one" core/runtime/Table.h '#include "core/mesh/Mesh.h"'
expect fail "siblings include each other" core/meshproc/Proc.cpp '#include "core/meshing/Meshing.h"'
expect fail "a folder unknown to the order" core/stray/Thing.cpp '#include "core/runtime/Table.h"'
expect fail "the core includes wxWidgets" core/mesh/View.cpp '#include <wx/window.h>'
expect fail "the core includes OpenGL" core/runtime/Draw.cpp '#include <GL/gl.h>'
expect fail "the core includes EGL" core/mesh/Off.cpp '#include <EGL/egl.h>'
expect fail "the core calls the operating system" core/mesh/File.cpp '#include <unistd.h>'
expect fail "a system header under sys/" core/runtime/Map.cpp '#include <sys/mman.h>'
expect fail "dynamic loading outside platform/" app/shell/Plugins.cpp '#include <dlfcn.h>'
expect pass "the scene includes the core" scene/document/Doc.cpp '#include "core/mesh/Mesh.h"'
expect fail "the core includes the scene" core/mesh/Mesh.cpp '#include "scene/document/Doc.h"'
expect fail "the document includes the components" scene/document/Doc.cpp '#include "scene/components/DMesh.h"'
expect fail "the document model includes wxWidgets" scene/document/Doc.cpp '#include <wx/string.h>'
expect pass "a menu command includes the shell" app/commands/mesh/DlgX.cpp '#include "app/shell/WndChild.h"'
expect fail "the shell includes a menu command" app/shell/WndChild.cpp '#include "app/commands/mesh/DlgX.h"'
expect fail "the scene includes the program" scene/components/DMesh.cpp '#include "app/shell/WndChild.h"'
expect fail "platform includes the core" platform/system/Log.cpp '#include "core/runtime/Table.h"'

exit $((failures > 0))
