#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Safe to run twice; quiet when nothing is missing; runs apt-get update only
# when something has to be installed.
set -euo pipefail

packages=(
  # libraries the engine links or opens
  libgc-dev liblz4-dev libdouble-conversion-dev rapidjson-dev librapidxml-dev
  robin-map-dev libcurl4-openssl-dev libssl-dev libpsl-dev libcairo2-dev libegl-dev
  libgles-dev libegl-mesa0 libgl1-mesa-dri libfontconfig-dev libfreetype-dev
  libharfbuzz-dev libpng-dev libjpeg-dev libgif-dev libwebp-dev
  libpolyclipping-dev libuv1-dev libicu-dev libwayland-dev libefl-all-dev
  fonts-dejavu-core
  # build and test tools
  cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev python3 nghttp2-server weston openssl
  # the box test font is made (and checked) with fontTools
  python3-fonttools
  # the HTML parser the tree benchmark compares against (benchmark only)
  libgumbo-dev
  # the linker that lays out the JavaScript shell's code in its run order
  lld
  # the fuzz targets: clang with libFuzzer and the sanitizer run-times
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
