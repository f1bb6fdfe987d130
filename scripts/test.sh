#!/usr/bin/env bash
# Set-up, build, then run every test (unit, integration against the simulated sensor, widget
# tests offscreen, the smoke test under Xvfb), once more with the portable fallbacks in place of the
# vector code, the realtime workers under ThreadSanitizer, and a bounded fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" --tests "$build"

export QT_QPA_PLATFORM=offscreen
# Tests talk to simulated sensors over pseudo-terminals; more than eight at once only adds scheduling
# noise. A failing test is never run again: a test that fails only under load is a fault to find.
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600

echo "== the portable fallbacks in place of the vector code"
cmake -S "$root" -B "$build-portable" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENTA_PORTABLE_ONLY=ON \
  -DQUENTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build-portable" --parallel "$(nproc)"
ctest --test-dir "$build-portable" --output-on-failure --parallel "$jobs" --timeout 600

echo "== realtime workers under ThreadSanitizer"
"$root/scripts/tsan.sh" "$build-tsan"

for run in "$root"/fuzz/*/run.sh; do
  [ -x "$run" ] || continue
  echo "== fuzzing: $run"
  QUENTA_FUZZ_BUILD_DIR="$build-fuzz-$(basename "$(dirname "$run")")" "$run" 20000
done
