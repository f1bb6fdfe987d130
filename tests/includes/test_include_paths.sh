#!/usr/bin/env bash
# A library's private headers are kept out of other folders by the include path alone (only its
# PUBLIC_HEADERS are on it), so an include that names a path could reach past it. The program
# code names every project header by its file name only.
set -euo pipefail
root=$1
found=$(grep -rnE --include='*.h' --include='*.cpp' '^\s*#\s*include\s*"[^"]*/' \
  "$root/libs" "$root/src" "$root/sim" "$root/cli" "$root/bench" || true)
if [ -n "$found" ]; then
  echo "includes that name a path (name the header only, and list it in its library's PUBLIC_HEADERS):"
  echo "$found"
  exit 1
fi
