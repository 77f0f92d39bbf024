#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs every test.
source "$(dirname "$0")/tools/setup.sh"
vtn_install_packages
vtn_build
cd "$VTN_BUILD"
ctest --output-on-failure -j "$(nproc)" -LE gui
if ctest -N -L gui | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a ctest --output-on-failure -L gui
fi
