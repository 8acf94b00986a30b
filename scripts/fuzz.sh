#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-fuzz and runs each for a bounded time
# from a seed corpus (scripts/fuzz_seeds.py): the target's own folder in
# fuzz/seeds, and the conformance suites in ../shared when they are there. A
# crash, sanitizer report, leak, time-out or memory blow-up fails the run and
# leaves the input in build-fuzz/findings/.
#
#   FUZZ_SECONDS  seconds per target (default 45)
#   FUZZ_TARGETS  targets to run (default: all)
#   FUZZ_JOBS     targets run side by side, each on its own core (default:
#                 the number of cores, at most 4, so that four memory limits
#                 of 4 GiB fit beside the rest of the machine)
#   FUZZ_TIMES    file to which the build and run times are added, one
#                 "name seconds" line each (.ci/run prints them)
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
SECONDS_PER_TARGET=${FUZZ_SECONDS:-45}
TARGETS=${FUZZ_TARGETS:-"fuzz_url fuzz_css fuzz_css_sheet fuzz_media_query fuzz_html_tokenizer fuzz_html_tree fuzz_js_lexer fuzz_js_parser fuzz_js_exec fuzz_js_grammar fuzz_regexp_syntax fuzz_regexp_match fuzz_intl_language_tag fuzz_image_decoder"}

if ! command -v clang++ > /dev/null; then
  echo "fuzz: clang++ is missing; skipped"
  exit 0
fi
# Prints how long the build (or the runs) took, also for .ci/run.
report_time() { # name start
  local seconds=$((SECONDS - $2))
  echo "fuzz: $1 took $((seconds / 60))m$((seconds % 60))s"
  if [ -n "${FUZZ_TIMES:-}" ]; then
    echo "$1 $seconds" >> "$FUZZ_TIMES"
  fi
}

build_start=$SECONDS
# CI throws the build away: line tables are enough for the reports.
ci_args=""
if [ "${CI:-}" = true ]; then
  ci_args="-DVEXA_LINE_TABLES_ONLY=ON"
fi
# The fuzz build is the one clang build CI makes: warnings are errors there,
# so a new clang warning fails the run. It is built whole, seldom step by
# step: the JavaScript engine goes in unity batches.
if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
  # shellcheck disable=SC2086
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXA_FUZZ=ON -DVEXA_WERROR=ON -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCHMARKS=OFF \
    -DVEXA_UNITY_KESTRONE=ON $ci_args > /dev/null
fi
# shellcheck disable=SC2086
cmake --build "$FUZZ_DIR" --target $TARGETS
report_time fuzz-build $build_start
runs_start=$SECONDS

# The interpreter behind the name python3, by its own path: a version
# manager's shim on PATH costs seconds at every start on a busy machine.
python=$(python3 -c 'import sys; print(sys.executable)')
rm -rf "$FUZZ_DIR/corpus"
"$python" scripts/fuzz_seeds.py . "$FUZZ_DIR/corpus"
mkdir -p "$FUZZ_DIR/findings"
# The collector scans stacks and its own blocks, which ASan's fake stacks and
# leak checker do not understand: both stay off.
export ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Drops the target's slow seeds and fuzzes it for its time. Its lines go to
# $FUZZ_DIR/<target>.summary, printed once every target is done;
# $FUZZ_DIR/<target>.failed stays unless the run passed.
run_target() { # target
  local target=$1
  local corpus="$FUZZ_DIR/corpus/$target"
  local summary="$FUZZ_DIR/$target.summary"
  touch "$FUZZ_DIR/$target.failed"
  mkdir -p "$corpus"
  # A seed that runs longer than a second under the sanitizers would take the
  # target's time in its first pass over the corpus: such seeds are left out.
  "$python" scripts/fuzz_seeds.py --drop-slow "$FUZZ_DIR/fuzz/$target" "$corpus" > "$summary"
  echo "fuzz: $target for ${SECONDS_PER_TARGET}s from $(ls "$corpus" | wc -l) seeds" >> "$summary"
  # A target may have a dictionary of words in fuzz/dict/<target>.dict.
  local dict=()
  if [ -f "fuzz/dict/$target.dict" ]; then
    dict=(-dict="fuzz/dict/$target.dict")
  fi
  if ! "$FUZZ_DIR/fuzz/$target" "${dict[@]}" -max_total_time="$SECONDS_PER_TARGET" -timeout=60 -rss_limit_mb=4096 \
      -max_len=65536 -seed=1 -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/findings/$target-" \
      "$corpus" > "$FUZZ_DIR/$target.log" 2>&1; then
    echo "fuzz: $target FAILED" >> "$summary"
    # The reports, and the line a failing check or abort printed just before
    # libFuzzer's own report of the signal.
    grep -B1 -E '^(==[0-9]+== ?ERROR|SUMMARY|.*runtime error|artifact_prefix|Test unit written)' "$FUZZ_DIR/$target.log" \
      | grep -v -E '^(--|#[0-9]+|INFO:)' | head -20 >> "$summary"
  else
    grep -E '^stat::number_of_executed_units' "$FUZZ_DIR/$target.log" >> "$summary" || true
    rm "$FUZZ_DIR/$target.failed"
  fi
}

# Each target runs on one core for its whole time whether or not others run
# beside it, so running them side by side keeps every target's share.
jobs=${FUZZ_JOBS:-$(nproc)}
if [ -z "${FUZZ_JOBS:-}" ] && [ "$jobs" -gt 4 ]; then
  jobs=4
fi
running=0
for target in $TARGETS; do
  rm -f "$FUZZ_DIR/$target.failed" "$FUZZ_DIR/$target.summary"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true
status=0
for target in $TARGETS; do
  cat "$FUZZ_DIR/$target.summary" 2> /dev/null || true
  if [ -f "$FUZZ_DIR/$target.failed" ]; then
    if ! grep -q "^fuzz: $target FAILED" "$FUZZ_DIR/$target.summary" 2> /dev/null; then
      echo "fuzz: $target stopped before the end of its run"
    fi
    status=1
  fi
done
report_time fuzz-runs $runs_start
exit $status
