#!/usr/bin/env bash
# Set-up, build, then start the tool; with the simulated sensor when no sensor is attached.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"

attached=""
for dev in /dev/ttyUSB* /dev/ttyACM*; do
  [ -e "$dev" ] && attached="$dev" && break
done

if [ -x "$build/bin/quenta-tool" ]; then
  if [ -n "$attached" ]; then
    exec "$build/bin/quenta-tool" "$@"
  fi
  echo "No sensor attached: starting with the simulated sensor."
  exec "$build/bin/quenta-tool" --simulate "$@"
fi

# Without the window program, show what the command-line tool reads from a simulated sensor.
link=$(mktemp -u /tmp/quenta-sim-XXXXXX)
"$build/bin/quenta-sim" --link "$link" &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$link"' EXIT
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
"$build/bin/quenta-cli" info "${attached:-$link}"
