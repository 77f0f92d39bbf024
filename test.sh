#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs every test.
source "$(dirname "$0")/tools/setup.sh"
vtn_install_packages
vtn_build

# Real scanned meshes for the hole-filling tests, and scanned clouds for the
# 3D meshing tests and benchmark, fetched into the build tree
# (never committed); the tests skip what is missing.
vtn_fetch_test_meshes() {
  local d="$VTN_BUILD/testdata"
  mkdir -p "$d"
  if [ ! -f "$d/bunny/index.js" ] && command -v npm >/dev/null; then
    (cd "$d" && npm pack bunny@1.0.1 --silent >/dev/null && tar xzf bunny-1.0.1.tgz \
      && rm -rf bunny && mv package bunny && rm -f bunny-1.0.1.tgz) || echo "The bunny package was not fetched"
  fi
  for m in mech-holes-shark.off armadillo.off sphere.off; do
    if [ ! -f "$d/$m" ] && [ -f /usr/share/doc/libcgal-dev/data.tar.gz ]; then
      tar xzf /usr/share/doc/libcgal-dev/data.tar.gz -C "$d" --strip-components=2 "data/meshes/$m" \
        || echo "$m was not unpacked"
    fi
  done
  for m in sphere_20k.xyz kitten.xyz oni.pwn hippo1.ply; do
    if [ ! -f "$d/$m" ] && [ -f /usr/share/doc/libcgal-dev/data.tar.gz ]; then
      tar xzf /usr/share/doc/libcgal-dev/data.tar.gz -C "$d" --strip-components=2 "data/points_3/$m" \
        || echo "$m was not unpacked"
    fi
  done
}
vtn_fetch_test_meshes
cd "$VTN_BUILD"
# The clang build of the fuzz targets (label clang) compiles the tree a
# second time, longer than the whole run on two cores: it runs on request
# (VTN_CLANG_BUILD=1 ./test.sh, or ctest -L clang in build/).
ctest --output-on-failure -j "$(nproc)" -LE "gui|clang"
if [ "${VTN_CLANG_BUILD:-0}" = 1 ]; then
  ctest --output-on-failure -L clang
fi
if ctest -N -L gui | grep -q "Total Tests: [1-9]"; then
  # Window tests read the screen after the window system has drawn, which
  # on a busy machine is now and then a frame late: a failing one gets a
  # second run, and fails the suite only when it fails twice.
  xvfb-run -a ctest --output-on-failure -L gui --repeat until-pass:2
fi
