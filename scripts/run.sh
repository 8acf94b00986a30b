#!/usr/bin/env bash
# The main job: installs what is missing, builds the engine and its page host
# (nothing else: the tests and benchmarks are built by scripts/test.sh), and
# renders a page to a PNG with vexa-snapshot (by default the tool's built-in
# 800x600 sample page, written to build/snapshot.png). Arguments go to
# vexa-snapshot; see --help.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh vexa-snapshot
BUILD_DIR=${BUILD_DIR:-build}
if [ $# -eq 0 ]; then
  set -- --output "$BUILD_DIR/snapshot.png"
fi
exec "$BUILD_DIR/tools/vexa-snapshot" "$@"
