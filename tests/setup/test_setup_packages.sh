#!/usr/bin/env bash
# Every package the set-up lists (with the test set) is installed on this machine.
set -euo pipefail
setup=$1
mapfile -t packages < <(bash "$setup" --list --tests)
[ ${#packages[@]} -gt 10 ] || { echo "suspiciously short package list: ${packages[*]}"; exit 1; }
status=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>&1 || true)
bad=0
for p in "${packages[@]}"; do
  grep -qx "$p ii *" <<<"$status" || { echo "not installed (or not a real package): $p"; bad=1; }
done
exit $bad
