# Sourced by test.sh and run.sh: installs the Debian packages the build needs
# when they are missing, then configures and builds into build/.
set -euo pipefail

VTN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VTN_BUILD="${VTN_BUILD:-$VTN_ROOT/build}"

VTN_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev
  zlib1g-dev libjpeg-dev libpng-dev libtiff-dev libgif-dev libopenjp2-7-dev libmng-dev
  libassimp-dev admesh libadmesh-dev libmeshoptimizer-dev
  libtinyobjloader-dev libdxflib-dev libcoin-dev gmsh libminizip-dev libnanoflann-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  nettle-dev
  libcminpack-dev
  libcgal-dev libcgal-demo libgmp-dev libmpfr-dev
  libpolyclipping-dev
  libwxgtk3.2-dev libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-droid-fallback xvfb xauth
  desktop-file-utils imagemagick libx11-dev libxtst-dev
  python3-pil
  tidy
)

vtn_install_packages() {
  local missing=()
  for p in "${VTN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q "${missing[@]}"
  fi
}

vtn_build() {
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Relative paths in the cache keys let several checkouts share one cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VTN_ROOT}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  cmake -S "$VTN_ROOT" -B "$VTN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$VTN_BUILD" -j "${VTN_JOBS:-$(nproc)}"
}
