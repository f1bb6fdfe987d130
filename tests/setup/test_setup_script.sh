#!/usr/bin/env bash
# Runs scripts/setup.sh with apt-get, dpkg-query, sudo, id and cmake replaced by stand-ins on PATH
# that record every call, as a normal (not root) user on a machine that starts with nothing.
set -euo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shims=$work/shims
mkdir -p "$shims"
export SHIM_CALLS=$work/calls SHIM_STATE=$work/dpkg-state
: >"$SHIM_STATE"

cat >"$shims/dpkg-query" <<'SHIM'
#!/usr/bin/env bash
# -W -f=FORMAT NAMES...: "name status" from the state file; unknown names go to stderr.
echo "dpkg-query $*" >>"$SHIM_CALLS"
rc=0
for name in "$@"; do
  case $name in -*) continue ;; esac
  line=$(grep "^$name " "$SHIM_STATE" || true)
  if [ -n "$line" ]; then echo "$line"; else echo "dpkg-query: no packages found matching $name" >&2; rc=1; fi
done
exit $rc
SHIM
cat >"$shims/apt-get" <<'SHIM'
#!/usr/bin/env bash
echo "apt-get $*" >>"$SHIM_CALLS"
[ "$1" = update ] && { echo "Reading package lists... Done"; exit 0; }
if [ -n "${SHIM_APT_FAIL:-}" ]; then
  echo "E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem."
  exit 100
fi
shift 2  # install -y
for name in "$@"; do
  echo "Setting up $name (1.0) ..."
  sed -i "/^$name /d" "$SHIM_STATE"
  echo "$name ii " >>"$SHIM_STATE"
done
SHIM
cat >"$shims/sudo" <<'SHIM'
#!/usr/bin/env bash
echo "sudo $*" >>"$SHIM_CALLS"
exec "$@"
SHIM
cat >"$shims/id" <<'SHIM'
#!/usr/bin/env bash
echo 1000
SHIM
cat >"$shims/cmake" <<'SHIM'
#!/usr/bin/env bash
echo "cmake $*" >>"$SHIM_CALLS"
echo "-- configuring or building, loudly"
SHIM
chmod +x "$shims"/*
export PATH=$shims:$PATH

failures=0
check() {  # $1: description, rest: command that must succeed
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what"; failures=$((failures + 1)); fi
}
run_setup() {  # $1: name of this run; rest: arguments. Console in $work/$1.out, status in $work/$1.rc
  local name=$1; shift
  : >"$SHIM_CALLS"
  local rc=0
  bash "$setup" "$@" "$work/build" >"$work/$name.out" 2>&1 || rc=$?
  echo "$rc" >"$work/$name.rc"
  cp "$SHIM_CALLS" "$work/$name.calls"
}
mapfile -t run_set < <(bash "$setup" --list)
mapfile -t all_set < <(bash "$setup" --list --tests)

# First run: one update and one install of exactly the run set, through sudo; the console shows
# one line per step and none of apt's or CMake's output, which is in the log instead.
run_setup first
check "first run succeeds" [ "$(cat "$work/first.rc")" = 0 ]
check "first run shows one line per step" \
  [ "$(cat "$work/first.out")" = "$(printf 'Installing %d packages...\nConfiguring...\nBuilding...' ${#run_set[@]})" ]
check "first run updates once through sudo" [ "$(grep -c '^sudo apt-get update$' "$work/first.calls")" = 1 ]
check "first run installs the run set through sudo" \
  grep -qxF "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y ${run_set[*]}" "$work/first.calls"
check "a new build folder leaves the tests out" grep -q -- "-DQUENTA_BUILD_TESTS=OFF" "$work/first.calls"
check "apt's output is in the log" grep -q "Setting up qt6-base-dev" "$work/build/setup.log"
check "CMake's output is in the log" grep -q "configuring or building, loudly" "$work/build/setup.log"
check "all package states were asked in one query" [ "$(grep -c '^dpkg-query' "$work/first.calls")" = 1 ]

# Second run: nothing missing, so apt and sudo are never called and nothing is said about packages.
touch "$work/build/CMakeCache.txt"
run_setup second
check "second run succeeds" [ "$(cat "$work/second.rc")" = 0 ]
check "second run calls neither apt nor sudo" bash -c "! grep -qE '^(apt-get|sudo)' '$work/second.calls'"
check "second run says nothing about packages" bash -c "! grep -qi 'install\\|package' '$work/second.out'"
check "second run keeps the build folder's options" bash -c "! grep -q -- '-DQUENTA_BUILD' '$work/second.calls'"

# The test set on top: only the packages still missing, and the tests built.
run_setup tests --tests
check "test run installs only the test set" \
  grep -qxF "Installing $((${#all_set[@]} - ${#run_set[@]})) packages..." "$work/tests.out"
check "test run builds the tests" grep -q -- "-DQUENTA_BUILD_TESTS=ON" "$work/tests.calls"
run_setup tests-again --tests
check "a second test run calls neither apt nor sudo" bash -c "! grep -qE '^(apt-get|sudo)' '$work/tests-again.calls'"

# A package left half installed counts as missing; apt refusing to go on because of an earlier
# interrupted install ends the set-up with the log's last lines and the command that recovers.
sed -i "s/^cmake ii $/cmake iU /" "$SHIM_STATE"
SHIM_APT_FAIL=1 run_setup interrupted
check "a failed install fails the set-up" [ "$(cat "$work/interrupted.rc")" != 0 ]
check "a half-installed package is installed again" grep -qxF "Installing 1 package..." "$work/interrupted.out"
check "the failure shows the log's last lines" grep -q "E: dpkg was interrupted" "$work/interrupted.out"
check "the failure names the recovery command" grep -qF "sudo dpkg --configure -a" "$work/interrupted.out"
check "nothing is built after a failed install" bash -c "! grep -q '^cmake' '$work/interrupted.calls'"

if [ "$failures" -ne 0 ]; then
  for f in "$work"/*.out; do echo "== $(basename "$f")"; cat "$f"; done
  exit 1
fi
echo "setup.sh: installs once, then stays quiet"
