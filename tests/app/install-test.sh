#!/bin/sh
# The program as a user gets it, without a display.
#   install-test.sh built <program>: the built program answers --help and
#     --version and exits 0, no window toolkit started.
#   install-test.sh install <build folder>: "cmake --install" into a
#     temporary prefix gives a program that runs (its libraries found beside
#     it, not in the build), its help, plug-ins folder, desktop entry, mime
#     type and icons.
set -u
fail() { echo "FAILED: $*" >&2; exit 1; }

# Without a display: answered before the toolkit would need one.
check_answers() { # program, expected help file
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --version) || fail "$1 --version exited $?"
    echo "$out" | grep -q '^3DVortana Application 6\.0 (Vtnapp60' || fail "--version printed: $out"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --help) || fail "$1 --help exited $?"
    echo "$out" | grep -q '^Usage: Vtnapp60 ' || fail "--help printed: $out"
    echo "$out" | grep -qxF "Help: $2" || fail "--help does not name $2: $out"
}

case "$1" in
built)
    program=$2
    check_answers "$program" "$(dirname "$program")/Help/Index.htm"
    ;;
install)
    build=$2
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/vtnapp-install-XXXXXX") || fail "no temporary folder"
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install"; }
    rm -f "$prefix.log"
    libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
    app="$prefix/${libdir:-lib}/vtnapp60"
    [ -L "$prefix/bin/Vtnapp60" ] || fail "no bin/Vtnapp60 link"
    [ "$(readlink -f "$prefix/bin/Vtnapp60")" = "$(readlink -f "$app/Vtnapp60")" ] || fail "bin/Vtnapp60 does not lead to $app"
    # Started through the link on the path, as the desktop entry starts it.
    PATH="$prefix/bin:$PATH" check_answers Vtnapp60 "$app/Help/Index.htm"
    # Every library of ours is the installed one, none from the build.
    deps=$(env -u LD_LIBRARY_PATH ldd "$app/Vtnapp60") || fail "ldd"
    echo "$deps" | grep -q 'not found' && fail "unresolved libraries: $deps"
    for lib in libVtncore80 libVtnDComp60 libvtn_ui; do
        line=$(echo "$deps" | grep "$lib\.so") || fail "$lib is not loaded"
        echo "$line" | grep -qF "=> $app/" || fail "$lib is not taken beside the program: $line"
    done
    [ -d "$app/addons60" ] || fail "no addons60 plug-ins folder"
    # The tests' stand-ins (plug-ins, the CAD library) stay in the build.
    ls "$app/addons60" | grep -qE '^(accept|refuse|minimal|incomplete)' && fail "test plug-ins were installed"
    [ -s "$app/Help/Index.htm" ] || fail "no Help/Index.htm"
    share="$prefix/share"
    desktop="$share/applications/vtnapp60.desktop"
    [ -f "$desktop" ] || fail "no desktop entry"
    desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
    grep -qx 'Icon=vtnapp60' "$desktop" || fail "the desktop entry names another icon"
    grep -qx 'MimeType=application/x-3dvortana-project;' "$desktop" || fail "the desktop entry opens no project"
    mime="$share/mime/packages/vtnapp60-mime.xml"
    /usr/bin/python3 - "$mime" <<'PY' || fail "the mime type is not well formed"
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
t = ET.parse(sys.argv[1]).getroot().find("m:mime-type", ns)
assert t.get("type") == "application/x-3dvortana-project"
assert t.find("m:glob", ns).get("pattern") == "*.vtn"
PY
    for size in 16 32 48 256; do
        icon="$share/icons/hicolor/${size}x$size/apps/vtnapp60.png"
        [ -f "$icon" ] || fail "no $size pixel icon"
        [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "$icon is not $size pixels"
    done
    ;;
*)
    fail "usage: $0 built <program> | install <build folder>"
    ;;
esac
echo "passed"
