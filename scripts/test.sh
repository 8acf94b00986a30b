#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Arguments go to ctest.
#
#   --sanitize  builds in ./build-sanitize with AddressSanitizer and
#               UndefinedBehaviorSanitizer (-DVEXA_SANITIZE=address,undefined)
#               only what the unit tests (label unit) run, and runs them there
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
if [ "${1:-}" = --sanitize ]; then
  sanitize=1
  shift
fi
bash scripts/install-deps.sh
if [ $sanitize -eq 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-sanitize}
  # Built once to be run once: the JavaScript engine in unity batches, line
  # tables for the reports (as CI builds), lld when it is there, and only the
  # programs the unit tests run (vexa-unit-test-programs).
  sanitize_args="-DVEXA_SANITIZE=address,undefined -DVEXA_BUILD_BENCHMARKS=OFF -DVEXA_UNITY_KESTRONE=ON"
  sanitize_args="$sanitize_args -DVEXA_LINE_TABLES_ONLY=ON"
  if command -v ld.lld > /dev/null; then
    sanitize_args="$sanitize_args -DVEXA_LINKER=lld"
  fi
  export VEXA_CMAKE_ARGS="${VEXA_CMAKE_ARGS:-} $sanitize_args"
  BUILD_TARGETS=vexa-unit-test-programs bash scripts/build.sh
  # The collector scans stacks and its own blocks, which ASan's fake stacks
  # and leak checker do not understand: both stay off. Tests of allocation
  # failure ask for more than ASan allows and expect a null or bad_alloc,
  # not an abort (as the fuzz runs do).
  export ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0:allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
  # The JavaScript engine's recursion tests go 5,000 calls deep. Past the
  # interpreter loop's own frames (about 3,400 calls) calls recurse on the
  # machine stack, where AddressSanitizer's frame of the loop takes about
  # 17 KiB (1.4 KiB without it): the usual 8 MiB stack ends at 3,826 calls
  # (9,193 without). The run gets a 48 MiB stack, or the most the hard limit
  # allows (ASan itself handles stacks of at most 64 MiB).
  stack=49152
  hard=$(ulimit -Hs)
  if [ "$hard" != unlimited ] && [ "$hard" -lt "$stack" ]; then
    stack=$hard
  fi
  current=$(ulimit -s)
  if [ "$current" != unlimited ] && [ "$current" -lt "$stack" ]; then
    ulimit -s "$stack"
  fi
  cd "$BUILD_DIR"
  exec ctest --output-on-failure -j "$(nproc)" -L unit "$@"
fi
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
# Many tests spend their time waiting (loads that fail or time out, a
# loopback server, threads handing work over): CI runs twice as many tests
# as there are cores. test262, whose two workers keep two cores busy, holds
# two of those places (PROCESSORS in tests/CMakeLists.txt).
jobs=$(nproc)
if [ "${CI:-}" = true ]; then
  jobs=$((jobs * 2))
fi
ctest --output-on-failure -j "$jobs" "$@"
