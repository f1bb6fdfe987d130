#!/usr/bin/env bash
# quenta-cli links no graphical Qt: Qt Gui, and the session bus that comes with it, are loaded only
# by the heat-map module for `analyze --png`. Checked on the program's own list and on everything
# the loader brings in with it.
set -uo pipefail
cli=$1
needed=$(readelf -d "$cli" | grep NEEDED) || { echo "FAIL: readelf -d $cli"; exit 1; }
loaded=$(ldd "$cli") || { echo "FAIL: ldd $cli"; exit 1; }
failures=0
for library in libQt6Gui libQt6Widgets libQt6DBus libdbus-1; do
  grep -q "$library" <<<"$needed" && { echo "FAIL: $cli needs $library"; failures=$((failures + 1)); }
  grep -q "$library" <<<"$loaded" && { echo "FAIL: $cli loads $library"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || { echo "$needed"; exit 1; }
echo "quenta-cli needs: $(grep -o '\[.*\]' <<<"$needed" | tr -d '[]' | tr '\n' ' ')"
