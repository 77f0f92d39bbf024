#!/usr/bin/env bash
# Holds the folder order of the source tree. Fails (exit 1, one line per
# violation) when
#   - a file under core/ includes a core folder above its own (or one the
#     order does not know);
#   - a file of a folder that must stay free of the user interface (core/, and
#     the scene document model once it exists) includes <wx/...>, <GL/...> or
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
  "meshlines"
  "cloudmesh"
  "measure scanner"
)
no_gui_dirs=(core scene/document)
product_dirs=(core scene cad app adapters shell)

declare -A rank
for i in "${!core_order[@]}"; do
  for f in ${core_order[$i]}; do rank[$f]=$i; done
done

status=0
fail() { echo "$1"; status=1; }

sources() { [ -d "$1" ] && find "$1" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort; }

# Core folders: only their own folder and folders below.
while IFS= read -r file; do
  folder="${file#core/}"; folder="${folder%%/*}"
  if [ -z "${rank[$folder]+x}" ]; then
    fail "$file: core/$folder is not in the folder order"
    continue
  fi
  while IFS=: read -r line target; do
    [ "$target" = "$folder" ] && continue
    if [ -z "${rank[$target]+x}" ]; then
      fail "$file:$line: includes core/$target, which is not in the folder order"
    elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      fail "$file:$line: core/$folder may not include core/$target (not below it)"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]core/' "$file" |
           sed -E 's/^([0-9]+):.*include[[:space:]]*[<"]core\/([A-Za-z0-9_]+)\/.*/\1:\2/')
done < <(sources core)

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
