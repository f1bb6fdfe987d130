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
