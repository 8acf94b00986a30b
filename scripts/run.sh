#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the engine's
# demonstration program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/tools/vexa-smoke" "$@"
