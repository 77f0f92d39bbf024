#!/usr/bin/env bash
# Holds the folder order of the source tree. Fails (exit 1, one line per
# violation) when
#   - a file under core/, scene/ or app/ includes a folder of its tree above its own
#     (or one the order does not know), or core/ includes anything above it;
#   - a file of a folder that must stay free of the user interface (core/, the
#     colour scale and the scene document model) includes <wx/...>, <GL/...> or
#     <EGL/...>;
#   - a file outside platform/ includes an operating-system header;
#   - a file under platform/ includes anything of the folders above it.
# Usage: check-includes.sh [root]   (tests/, bench/ and tools/ are not held)
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

# The core folders bottom up; folders on one line are siblings that may not
# include each other.
core_order=(
  "runtime"
  "spatial"
  "polyline"
  "texture"
  "mesh"
  "cloud"
  "meshedit"
  "meshing meshproc"
  "meshops"
  "meshlines"
  "cloudmesh"
  "measure scanner"
)
# The scene folders bottom up: the colour scale stands below the document
# model because the common record of a component carries one.
scene_order=(
  "colorscale"
  "document"
  "components"
  "annotation"
)
# The program's folders bottom up: the shell routes commands that the file
# and menu folders above it register.
app_order=(
  "res"
  "shell"
  "files"
  "commands"
)
no_gui_dirs=(core scene/colorscale scene/document)
product_dirs=(core scene cad app adapters shell)

status=0
fail() { echo "$1"; status=1; }

sources() { [ -d "$1" ] && find "$1" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort; }

# check_order <top> <order...>: the folders of <top>/ include only their own
# folder and folders below (files directly in <top>/ stand below them all).
check_order() {
  local top="$1"; shift
  local -A rank=()
  local i f
  i=0
  for level in "$@"; do
    for f in $level; do rank[$f]=$i; done
    i=$((i + 1))
  done
  local file folder line target
  while IFS= read -r file; do
    folder="${file#"$top"/}"
    [ "$folder" = "${folder%%/*}" ] && continue
    folder="${folder%%/*}"
    if [ -z "${rank[$folder]+x}" ]; then
      fail "$file: $top/$folder is not in the folder order"
      continue
    fi
    while IFS=: read -r line target; do
      [ "$target" = "$folder" ] && continue
      if [ -z "${rank[$target]+x}" ]; then
        fail "$file:$line: includes $top/$target, which is not in the folder order"
      elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
        fail "$file:$line: $top/$folder may not include $top/$target (not below it)"
      fi
    done < <(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$top/[A-Za-z0-9_]+/" "$file" |
             sed -E "s/^([0-9]+):.*include[[:space:]]*[<\"]$top\/([A-Za-z0-9_]+)\/.*/\1:\2/")
  done < <(sources "$top")
}

check_order core "${core_order[@]}"
check_order scene "${scene_order[@]}"
check_order app "${app_order[@]}"

# The scene library never includes the program.
while IFS= read -r hit; do
  fail "$hit: scene/ may not include the program"
done < <(sources scene |
         xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]app/' /dev/null |
         cut -d: -f1,2)

# Nothing of the core includes the scene or what stands above it.
while IFS= read -r hit; do
  fail "$hit: core/ may not include the folders above it"
done < <(sources core |
         xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](scene|cad|app|adapters|shell)/' /dev/null |
         cut -d: -f1,2)

# The adapters (stand-ins of outside programs and libraries) build on the
# core and the CAD library, never on the scene or the program.
while IFS= read -r hit; do
  fail "$hit: adapters/ may not include the scene, the program or the shell"
done < <(sources adapters |
         xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](scene|app|shell)/' /dev/null |
         cut -d: -f1,2)

# No window system or OpenGL where the code must build without them.
for dir in "${no_gui_dirs[@]}"; do
  while IFS= read -r hit; do
    fail "$hit: user-interface or OpenGL header outside the drawing layers"
  done < <(sources "$dir" | xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(wx|GL|EGL)/' /dev/null | cut -d: -f1,2)
done

# Operating-system headers only in platform/.
for dir in "${product_dirs[@]}"; do
  while IFS= read -r hit; do
    fail "$hit: operating-system header outside platform/"
  done < <(sources "$dir" |
           xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|sys/[^>]*|fcntl\.h|dlfcn\.h|pthread\.h)>' /dev/null |
           cut -d: -f1,2)
done

# The platform layers stand below everything.
while IFS= read -r hit; do
  fail "$hit: platform/ may not include the folders above it"
done < <(sources platform |
         xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](core|scene|cad|app|adapters|shell)/' /dev/null |
         cut -d: -f1,2)

exit $status
