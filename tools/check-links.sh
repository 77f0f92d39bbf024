#!/usr/bin/env bash
# Holds the folder order at link time, where the include check cannot see: a
# member declared in a lower folder's header may be defined in a higher
# folder, and a call to it climbs unseen. Fails (exit 1, one line per
# violation, naming the object's source and the symbol) when
#   - an object of a folder refers to a symbol that a folder above it, or a
#     sibling beside it, defines (the folder order of tools/check-includes.sh,
#     core < scene < app);
#   - an object of a folder that must stay free of the user interface (the
#     core, the colour scale, the document model) refers to a wx or OpenGL
#     symbol, or to one the window or drawing layer defines;
#   - a symbol that one built library defines strongly is defined by another
#     too (two classes of one name, each library with its own copy).
# Usage: check-links.sh [build-dir]
#   The objects are those of the folders' OBJECT libraries, found under
#   <build-dir>/{core,scene,app}/CMakeFiles/<tree>_<folder>_objs.dir; the
#   libraries those in <build-dir>/bin.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
[ -d "$build" ] || { echo "check-links.sh: no build folder $build"; exit 2; }
build="$(cd "$build" && pwd)"
source="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)"
[ -n "$source" ] || source="$here/.."

# The order is the include check's own, read from it so that the two never
# disagree: one line per level, siblings on one line.
read_order() {
  sed -n "/^$1=(/,/^)/p" "$here/check-includes.sh" | sed -n 's/^[[:space:]]*"\(.*\)"[[:space:]]*$/\1/p'
}
levels=()
while IFS= read -r l; do levels+=("$(for f in $l; do printf 'core/%s ' "$f"; done)"); done < <(read_order core_order)
while IFS= read -r l; do levels+=("$(for f in $l; do printf 'scene/%s ' "$f"; done)"); done < <(read_order scene_order)
while IFS= read -r l; do levels+=("$(for f in $l; do printf 'app/%s ' "$f"; done)"); done < <(read_order app_order)
no_gui="$(sed -n 's/^no_gui_dirs=(\(.*\))$/\1/p' "$here/check-includes.sh")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# rank table: folder -> level
i=0
for level in "${levels[@]}"; do
  for f in $level; do printf '%s\t%d\n' "$f" "$i"; done
  i=$((i + 1))
done > "$work/ranks"

# object -> folder: each folder's objects sit in the object folder of its
# OBJECT library, <tree>_<folder>_objs (objects of other targets, such as
# those an older layout left behind, are not looked at).
objects() {
  local tree="$1" dir tgt folder rel
  [ -d "$build/$tree/CMakeFiles" ] || return 0
  while IFS= read -r o; do
    dir="${o#"$build/$tree/CMakeFiles/"}"
    tgt="${dir%%.dir/*}"
    folder="${tgt#"$tree"_}"; folder="${folder%_objs}"
    grep -q "^$tree/$folder	" "$work/ranks" || continue
    # An object whose source is gone (moved or deleted since it was built)
    # is not part of the program any more.
    rel="${dir#*.dir/}"; rel="${rel#./}"; rel="${rel%.o}"
    [ -f "$source/$tree/$rel" ] || [ -f "$build/$tree/$rel" ] || continue
    printf '%s\t%s/%s\n' "$o" "$tree" "$folder"
  done < <(find "$build/$tree/CMakeFiles" -path "*/${tree}_*_objs.dir/*" -name '*.o' | sort)
}
{ objects core; objects scene; objects app; } > "$work/objects"
if [ ! -s "$work/objects" ]; then
  echo "check-links.sh: no folder objects under $build (build first)"
  exit 2
fi
# The window and drawing layers' objects, for the no-GUI rule.
find "$build/platform/ui" "$build/platform/gl" -name '*.o' 2>/dev/null | sort > "$work/guiobjects"

# nm -P -A: "<file>: <symbol> <type> ...". Mangled names; demangled for the report.
cut -f1 "$work/objects" | xargs -r nm -P -A 2>/dev/null > "$work/nm" || true
xargs -r nm -P -A --defined-only < "$work/guiobjects" 2>/dev/null | awk '{print $2}' | sort -u > "$work/guidefs" || true

awk -v nogui="$no_gui" -v guidefs="$work/guidefs" '
  FILENAME == ARGV[1] { rank[$1] = $2; next }
  FILENAME == ARGV[2] { folder[$1] = $2; next }
  FILENAME == guidefs { gui[$1] = 1; next }
  {
    file = $1; sub(/:$/, "", file); sym = $2; type = $3
    f = folder[file]
    if (type == "U") { und[++n] = file "\t" sym; next }
    # Strong definitions only: a weak one (inline, template) may sit anywhere.
    if (type ~ /^[TDBRGSC]$/) { if (!(sym in def)) def[sym] = f; else if (index(" " def[sym] " ", " " f " ") == 0) def[sym] = def[sym] " " f }
  }
  END {
    split(nogui, ng, " ")
    for (k = 1; k <= n; k++) {
      split(und[k], u, "\t"); file = u[1]; sym = u[2]; f = folder[file]
      if (sym in def) {
        m = split(def[sym], ds, " ")
        for (j = 1; j <= m; j++) {
          d = ds[j]
          if (d != f && (d in rank) && (f in rank) && rank[d] >= rank[f])
            print file "\t" sym "\tdefined in " d ", which is not below " f
        }
      }
      for (j in ng) {
        if (f == ng[j] || index(f, ng[j] "/") == 1) {
          if (sym in gui) print file "\t" sym "\tof the window or drawing layer, which " f " may not use"
          else if (sym ~ /^(gl|glu|egl)[A-Z]/ || sym ~ /wx[A-Z]/) print file "\t" sym "\tof wxWidgets or OpenGL, which " f " may not use"
        }
      }
    }
  }' "$work/ranks" "$work/objects" "$work/guidefs" "$work/nm" | sort -u > "$work/violations"

status=0
# Report: the object named by its source, the symbol demangled.
while IFS=$'\t' read -r file sym why; do
  src="${file#"$build/"}"; src="${src/\/CMakeFiles\/*.dir\//\/}"; src="${src%.o}"
  echo "$src: $(c++filt -- "$sym"): $why"
  status=1
done < "$work/violations"

# One definition across the built libraries: a symbol one library defines
# strongly and another defines too is two things of one name in one program.
libs=()
for l in libVtncore80.so libVtnDComp60.so libVtnShape10.so libvtn_ui.so Vtnapp60; do
  [ -f "$build/bin/$l" ] && libs+=("$build/bin/$l")
done
if ((${#libs[@]} > 1)); then
  for l in "${libs[@]}"; do
    nm -D --defined-only "$l" 2>/dev/null | awk -v L="${l##*/}" 'NF >= 3 { print $3 "\t" $2 "\t" L }'
  done | awk -F'\t' '
    $1 ~ /^(_edata|_end|__bss_start|_init|_fini)$/ { next }
    { libs[$1] = libs[$1] " " $3; c[$1]++; if ($2 ~ /^[TDBR]$/) strong[$1] = 1 }
    END { for (s in c) if (c[s] > 1 && strong[s]) print s "\t" libs[s] }' | sort > "$work/dups"
  while IFS=$'\t' read -r sym where; do
    echo "$(c++filt -- "$sym"): defined in more than one library:$where"
    status=1
  done < "$work/dups"
fi

exit $status
