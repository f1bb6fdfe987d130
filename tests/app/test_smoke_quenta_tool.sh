#!/bin/sh
# Starts quenta-tool under Xvfb in a temporary program folder with the simulated sensor, lets it
# connect, disconnect and quit, then checks what the run left behind.
set -eu
tool=$1
version=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/user-config"
export QT_QPA_PLATFORM=xcb
status=0
timeout 60 xvfb-run -a "$tool" --home "$home" --simulate --autotest-connect-and-quit >"$home/out.txt" || status=$?
cat "$home/out.txt"
[ "$status" -eq 0 ] || { echo "quenta-tool ended with $status"; exit 1; }
grep -qF "autotest: title Tamsen-Pradix_TOOL(v$version)" "$home/out.txt"
grep -q "autotest: disconnected" "$home/out.txt"
grep -q "ReadSetting_RadarOperatorConfig, result: Success" "$home"/Log/Quenta_TOOL_*.log
grep -q "<AppConfig" "$home/appConfig.xml"
echo "quenta-tool connected, disconnected and quit"

# A replay needs the simulated sensor and a capture file holding frames; anything else is refused
# with a message before a window opens.
printf 'no frames here' >"$home/empty.dat"
for args in "--replay $home/empty.dat --simulate" "--replay $home/missing.dat --simulate" \
            "--replay $home/empty.dat" "--simulate --speed 10" "--simulate --loop"; do
    status=0
    # shellcheck disable=SC2086
    "$tool" --home "$home" $args 2>"$home/err.txt" || status=$?
    [ "$status" -eq 2 ] || { echo "quenta-tool $args ended with $status"; exit 1; }
    grep -q "replay" "$home/err.txt" || { echo "quenta-tool $args said:"; cat "$home/err.txt"; exit 1; }
done
echo "quenta-tool refused bad replay options"
