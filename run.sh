#!/usr/bin/env bash
# Installs what the build needs, builds, then starts the program.
source "$(dirname "$0")/tools/setup.sh"
vtn_install_packages
vtn_build
if [ -x "$VTN_BUILD/bin/Vtnapp60" ]; then
  exec "$VTN_BUILD/bin/Vtnapp60" "$@"
fi
echo "The program is not built yet: the core library is in $VTN_BUILD/bin."
