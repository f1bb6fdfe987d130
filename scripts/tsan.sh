#!/usr/bin/env bash
# The realtime page's tests under ThreadSanitizer (workers and the interface thread share state).
# Qt itself is not instrumented: its accesses are skipped and its queued-call handover suppressed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
cmake -S "$root" -B "$build" -G Ninja -DQUENTA_TSAN=ON -DQUENTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target test_realtime_core test_realtime_page test_sleep_inhibitor
export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$root/tests/realtime/tsan.supp"
export QT_QPA_PLATFORM=offscreen
"$build/tests/test_realtime_core"
"$build/tests/test_realtime_page"
"$build/tests/test_sleep_inhibitor"
