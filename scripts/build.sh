#!/usr/bin/env bash
# Configures (once) and builds the tree in ./build with Ninja and ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    ${VEXA_CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" -- ${NINJA_ARGS:-}
