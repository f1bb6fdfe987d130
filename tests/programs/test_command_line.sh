#!/usr/bin/env bash
# --help and --version end with 0, an unknown option with 2 and a message naming it, for each
# program. No display and no platform plugin are set: the window program must answer without one.
set -uo pipefail
version=$1; tool=$2; sim=$3; cli=$4
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# program | strict: its help and version follow the shared layout (the CLI's own parser is checked
# for exit codes, its version and its help listing --version)
while read -r program strict; do
  name=$(basename "$program")
  timeout 20 "$program" --help >"$out/help" 2>"$out/help.err"; rc=$?
  [ "$rc" -eq 0 ] || fail "$name --help exits $rc"
  [ -s "$out/help" ] || fail "$name --help prints nothing"
  timeout 20 "$program" --version >"$out/version" 2>&1; rc=$?
  [ "$rc" -eq 0 ] || fail "$name --version exits $rc"
  grep -qx "$name $version (Qt [0-9.]*)" "$out/version" || fail "$name --version says: $(cat "$out/version")"
  grep -q -- "--version" "$out/help" || fail "$name --help does not list --version"
  timeout 20 "$program" --no-such-option >"$out/bad" 2>"$out/bad.err"; rc=$?
  [ "$rc" -eq 2 ] || fail "$name --no-such-option exits $rc"
  if [ "$strict" = strict ]; then
    head -n 1 "$out/help" | grep -qx "Usage: $name \[options\]" || fail "$name usage line: $(head -n 1 "$out/help")"
    grep -q "no-such-option" "$out/bad.err" || fail "$name does not name the unknown option: $(cat "$out/bad.err")"
    [ ! -s "$out/bad" ] || fail "$name prints to standard output on a bad option"
    timeout 20 "$program" stray >/dev/null 2>&1; rc=$?
    [ "$rc" -eq 2 ] || fail "$name with a stray argument exits $rc"
  fi
done <<LIST
$tool strict
$sim strict
$cli loose
LIST

# The simulated sensor's firmware version has its own option, which --version never shadows.
timeout 20 "$sim" --firmware-version >/dev/null 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "quenta-sim --firmware-version without a value exits $rc"
"$sim" --help | grep -q -- "--firmware-version <text>" || fail "quenta-sim --help lacks --firmware-version"

# The window program's unplug and replay switches belong to its simulated sensor; unplugging takes
# whole seconds.
for option in "--unplug-after <s>" "--replay <file>" "--speed <x>" "--loop"; do
  "$tool" --help | grep -q -- "$option" || fail "quenta-tool --help lacks $option"
done
for args in "--unplug-after 5" "--simulate --unplug-after soon" "--simulate --unplug-for -1"; do
  # shellcheck disable=SC2086
  timeout 20 "$tool" $args >/dev/null 2>&1; rc=$?
  [ "$rc" -eq 2 ] || fail "quenta-tool $args exits $rc"
done

[ "$failures" -eq 0 ] || exit 1
echo "the programs answer --help and --version and refuse unknown options"
