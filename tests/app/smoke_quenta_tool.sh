#!/bin/sh
# Starts quenta-tool under Xvfb in a temporary program folder with the simulated sensor, lets it
# connect, disconnect and quit, then checks what the run left behind.
set -eu
tool=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/user-config"
export QT_QPA_PLATFORM=xcb
timeout 60 xvfb-run -a "$tool" --home "$home" --simulate --autotest-connect-and-quit
grep -q "ReadSetting_RadarOperatorConfig, result: Success" "$home"/Log/Quenta_TOOL_*.log
grep -q "<AppConfig" "$home/appConfig.xml"
echo "quenta-tool connected, disconnected and quit"
