#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds the tool.
# Usage: scripts/setup.sh [--tests] [BUILD_DIR]      (default build dir: build)
#        scripts/setup.sh --list [--tests]           (print the package names and stop)
# Without --tests only what building and running the tool needs is installed, and a new build
# folder leaves the tests and benchmarks out; --tests adds what the test suite, the fuzzing run
# and the benchmarks need and builds them. When every package is present apt is not touched at all.
# apt's, CMake's and the compiler's output go to setup.log in the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Real package names only: a virtual name is never reported as installed and would make every
# run install again.
run_packages=(
  build-essential cmake ninja-build pkg-config file help2man
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  libqt6uitools6 libgl-dev libpugixml-dev libzip-dev fonts-noto-cjk qt6-translations-l10n
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev xvfb xauth python3 openssl
)

tests=0
list=0
build=""
for arg in "$@"; do
  case $arg in
    --tests) tests=1 ;;
    --list) list=1 ;;
    -*) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
packages=("${run_packages[@]}")
[ "$tests" -eq 1 ] && packages+=("${test_packages[@]}")
if [ "$list" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

build=${build:-$root/build}
mkdir -p "$build"
log="$build/setup.log"
: >"$log"

fail() {  # $1: what failed
  echo "$1 failed; the last lines of $log:" >&2
  tail -n 25 "$log" | sed 's/^/  /' >&2
  exit 1
}

# One query for all of them; names dpkg has never heard of are missing too.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p ii *" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  [ ${#missing[@]} -eq 1 ] && noun=package || noun=packages
  echo "Installing ${#missing[@]} $noun..."
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "apt-get install ${missing[*]}" >>"$log"
  if ! { "${sudo[@]}" apt-get update &&
         "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; } >>"$log" 2>&1; then
    echo "If the install was interrupted, finish it with: sudo dpkg --configure -a" >&2
    fail "Installing packages"
  fi
fi

options=()
if [ "$tests" -eq 1 ]; then
  options=(-DQUENTA_BUILD_TESTS=ON -DQUENTA_BUILD_BENCH=ON)
elif [ ! -f "$build/CMakeCache.txt" ]; then
  options=(-DQUENTA_BUILD_TESTS=OFF -DQUENTA_BUILD_BENCH=OFF)
fi
echo "Configuring..."
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >>"$log" 2>&1 ||
  fail "Configuring"
echo "Building..."
cmake --build "$build" --parallel "$(nproc)" >>"$log" 2>&1 || fail "Building"
