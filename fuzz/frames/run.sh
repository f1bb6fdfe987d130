#!/bin/sh
# Builds the frame scanner fuzzer with clang and the sanitizers in its own build folder and runs
# it for a bounded number of inputs. Usage: fuzz/frames/run.sh [RUNS] (default 50000).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=${QUENTA_FUZZ_BUILD_DIR:-$source_dir/build-fuzz-frames}
runs=${1:-50000}

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DQUENTA_SANITIZE=ON -DQUENTA_FUZZ=ON \
  -DQUENTA_BUILD_TESTS=OFF -DQUENTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_frames

# Seeds: report frames whole, damaged, and of another length, so the mutations start near frames.
corpus="$build_dir/fuzz-frames-corpus"
mkdir -p "$corpus"
frame() {  # $1: length bytes as printf escapes, $2: payload size, $3: tailer escapes
  printf '\364\363\362\361'; printf "$1"; head -c "$2" /dev/zero | tr '\0' '\021'; printf "$3"
}
{ printf '\007\000'; frame '\203\000' 131 '\370\367\366\365'; frame '\203\000' 131 '\370\367\366\365'; } >"$corpus/two-frames"
{ printf '\100\001'; frame '\203\000' 131 '\370\367\366\000'; frame '\024\000' 20 '\370\367\366\365'; } >"$corpus/damaged"
{ printf '\001\002'; head -c 64 /dev/zero | tr '\0' '\364'; frame '\203\000' 131 '\370\367\366\365'; } >"$corpus/tag-run"

UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build_dir/bin/fuzz_frames" -runs="$runs" -max_len=4096 -max_total_time=90 -print_final_stats=1 \
  -artifact_prefix="$build_dir/fuzz-frames-" "$corpus"
