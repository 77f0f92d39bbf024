#!/usr/bin/env bash
# The link check passes on a small built tree that keeps the order and fails,
# naming the source and the symbol, on each kind of planted violation. The
# tree is compiled here into the layout CMake gives the folders' objects
# (<tree>/CMakeFiles/<tree>_<folder>_objs.dir/<folder>/<file>.o).
set -u
check="$(cd "$(dirname "$0")" && pwd)/check-links.sh"
cxx="${CXX:-c++}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# put <tree/folder/File.cpp> <source>: writes the source and compiles it where
# the folder's OBJECT library keeps its objects.
put() {
  local path="$1" text="$2" tree folder rest obj
  tree="${path%%/*}"; rest="${path#*/}"; folder="${rest%%/*}"
  mkdir -p "$(dirname "$work/src/$path")"
  printf '%s\n' "$text" > "$work/src/$path"
  if [ "$tree" = platform ]; then
    obj="$work/build/platform/$folder/CMakeFiles/vtn_$folder.dir/${rest#*/}.o"
  else
    obj="$work/build/$tree/CMakeFiles/${tree}_${folder}_objs.dir/$rest.o"
  fi
  mkdir -p "$(dirname "$obj")"
  "$cxx" -c -fPIC -o "$obj" "$work/src/$path" || { echo "could not compile $path"; exit 2; }
}

clean_tree() {
  rm -rf "$work/src" "$work/build"
  mkdir -p "$work/build/bin"
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$work/src" > "$work/build/CMakeCache.txt"
  put core/runtime/Table.cpp 'int TableCount() { return 1; }'
  put core/mesh/Mesh.cpp 'int TableCount(); int MeshCount() { return TableCount(); }'
  put core/meshing/Meshing.cpp 'int MeshCount(); int MeshingRun() { return MeshCount(); }'
  put core/meshproc/Proc.cpp 'int MeshCount(); int ProcRun() { return MeshCount(); }'
  put scene/document/Doc.cpp 'int MeshCount(); int DocOpen() { return MeshCount(); }'
  put scene/components/DMesh.cpp 'int DocOpen(); int DMeshDraw() { return DocOpen(); }'
  put app/shell/Frame.cpp 'int DMeshDraw(); int FrameShow() { return DMeshDraw(); }'
  put platform/gl/Context.cpp 'int GlMakeCurrent() { return 0; }'
}

# expect <pass|fail> <description> [<path> <source> [<named>]]: plants the
# file (or a second one) and runs the check; a failure must name <named>
# (default: the planted file) in a line that also names the symbol's kind.
expect() {
  local want="$1" what="$2" path="${3:-}" text="${4:-}" named="${5:-${3:-}}"
  clean_tree
  [ -n "$path" ] && put "$path" "$text"
  [ -n "${plant_extra:-}" ] && eval "$plant_extra"
  local out rc
  out="$("$check" "$work/build" 2>&1)"; rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: $what: the check refused a sound tree:"; echo "$out"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $rc -ne 1 ] || ! grep -q "^$named" <<<"$out"; }; then
    echo "FAIL: $what: the check did not name $named (exit $rc):"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

expect pass "a tree in order"
expect pass "a folder calls a lower one" core/meshproc/More.cpp 'int TableCount(); int More() { return TableCount(); }'
expect fail "a lower folder calls a higher one" core/runtime/Up.cpp 'int MeshCount(); int Up() { return MeshCount(); }'
expect fail "a sibling calls a sibling" core/meshing/Side.cpp 'int ProcRun(); int Side() { return ProcRun(); }'
expect fail "the core calls the scene" core/mesh/Doc.cpp 'int DocOpen(); int Back() { return DocOpen(); }'
expect fail "the document model calls a component" scene/document/Draw.cpp 'int DMeshDraw(); int Draw() { return DMeshDraw(); }'
expect fail "the scene calls the program" scene/components/Show.cpp 'int FrameShow(); int Show() { return FrameShow(); }'
expect fail "the document model calls OpenGL" scene/document/Gl.cpp 'extern "C" void glBegin(unsigned); void Gl() { glBegin(1); }'
expect fail "the core calls wxWidgets" core/mesh/Wx.cpp 'class wxWindow { public: void Refresh(); }; void Wx(wxWindow& w) { w.Refresh(); }'
expect fail "the document model calls the drawing layer" scene/document/Ctx.cpp 'int GlMakeCurrent(); int Ctx() { return GlMakeCurrent(); }'
expect pass "the components call the drawing layer" scene/components/Ctx.cpp 'int GlMakeCurrent(); int Ctx() { return GlMakeCurrent(); }'
# A member declared low and defined high, as an entity's header allows: the
# call from below is what the check is for.
plant_extra='put core/meshing/MeshSample.cpp "struct Mesh { void Sample() const; }; void Mesh::Sample() const {}"'
expect fail "a member defined above is called from below" core/mesh/Sample.cpp \
  'struct Mesh { void Sample() const; }; void Use(const Mesh& m) { m.Sample(); }' core/mesh/Sample.cpp
plant_extra=''

# An object whose source is gone is not looked at.
plant_extra='put core/runtime/Stale.cpp "int MeshCount(); int Stale() { return MeshCount(); }"; rm "$work/src/core/runtime/Stale.cpp"'
expect pass "a stale object of a moved source"
plant_extra=''

# Two libraries each with its own copy of one class.
plant_extra='printf "struct TreeCtrl { virtual ~TreeCtrl(); }; TreeCtrl::~TreeCtrl() {}\n" > "$work/t.cpp";
  "$cxx" -shared -fPIC -o "$work/build/bin/libVtnDComp60.so" "$work/t.cpp";
  "$cxx" -shared -fPIC -o "$work/build/bin/libvtn_ui.so" "$work/t.cpp"'
expect fail "two libraries define one class" "" "" "TreeCtrl::~TreeCtrl()"
plant_extra=''

exit $((failures > 0))
