#!/usr/bin/env bash
# Builds the plug-in with every test and runs them all (under a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${VANDRA_BUILD_DIR:-build-tests}
jobs=${VANDRA_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANDRA_TESTS=ON
cmake --build "$build" --parallel "$jobs"
run=(ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
else
  "${run[@]}"
fi
