#!/usr/bin/env bash
# Set-up, build, then run every test (unit, integration against the simulated sensor, widget
# tests offscreen, the smoke test under Xvfb) and a bounded fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600

for run in "$root"/fuzz/*/run.sh; do
  [ -x "$run" ] || continue
  echo "== fuzzing: $run"
  QUENTA_FUZZ_BUILD_DIR="$build-fuzz-$(basename "$(dirname "$run")")" "$run" 20000
done
