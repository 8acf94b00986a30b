#!/usr/bin/env bash
# Configures (once) and builds the tree in ./build with Ninja and ccache.
# Arguments name the targets to build (every target when there are none).
#
#   BUILD_DIR      the build folder (default build)
#   BUILD_TARGETS  more targets to build, separated by spaces
#   NINJA_ARGS     arguments for ninja, as -j4
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# CI builds once from nothing: the JavaScript engine goes in unity batches
# there (a third of the compiler time; developers keep one file per step),
# each test executable in one batch (0: no limit) instead of batches of 8
# files, with line tables for debug information, linked by lld when it is
# there; the unit tests' own sources, compiled once and run once, at -O0.
# CI never runs the benchmark programs and does not build them (15% of its
# build); the default build here, which the benchmark commands use, does.
ci_args=""
if [ "${CI:-}" = true ]; then
  ci_args="-DVEXA_UNITY_KESTRONE=ON -DVEXA_LINE_TABLES_ONLY=ON -DVEXA_UNITY_TEST_BATCH_SIZE=0"
  ci_args="$ci_args -DVEXA_TEST_COMPILE_OPTIONS=-O0 -DVEXA_BUILD_BENCHMARKS=OFF"
  if command -v ld.lld >/dev/null; then
    ci_args="$ci_args -DVEXA_LINKER=lld"
  fi
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    $ci_args ${VEXA_CMAKE_ARGS:-}
fi
targets=()
# shellcheck disable=SC2086
for target in "$@" ${BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" "${targets[@]}" -- ${NINJA_ARGS:-}
