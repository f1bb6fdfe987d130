#!/usr/bin/env bash
# Builds the package with the build folder's CPack configuration into a temporary folder, then
# checks what is inside it and runs the unpacked programs the way an installed tree runs them.
set -uo pipefail
build=$1; source=$2; version=$3
work=$(mktemp -d)
sim=
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/quenta_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no quenta_${version}_*.deb"; exit 1; }

# Exactly these files: the library folder is lib/quenta or lib/<multiarch>/quenta.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed -e 's|^\./||' -e 's|^usr/lib/[^/]*/quenta/|usr/lib/quenta/|' |
  sort >"$work/files"
sort >"$work/expected" <<LIST
usr/bin/quenta-cli
usr/bin/quenta-sim
usr/bin/quenta-tool
usr/lib/quenta/libquenta_heatmap_png.so
usr/lib/quenta/libquenta_imaging.so
usr/lib/quenta/libquenta_sim.so
usr/share/applications/quenta-tool.desktop
usr/share/icons/hicolor/scalable/apps/quenta-tool.svg
usr/share/man/man1/quenta-cli.1.gz
usr/share/man/man1/quenta-sim.1.gz
usr/share/man/man1/quenta-tool.1.gz
usr/share/quenta/Skin/CHS/Download/Download_FW.xml
usr/share/quenta/Skin/ENG/Download/Download_FW.xml
LIST
diff -u "$work/expected" "$work/files" >"$work/files.diff" || { cat "$work/files.diff"; fail "unexpected package contents"; }

# No maintainer scripts: nothing runs at install or removal, and a removal leaves no dpkg record.
dpkg-deb -e "$deb" "$work/control"
scripts=$(ls "$work/control" | grep -vx 'control\|md5sums' || true)
[ -z "$scripts" ] || fail "maintainer scripts in the package: $scripts"

# Dependencies computed from the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libpugixml1v5 libzip4; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
# No path of this build or source tree anywhere, including the binaries' library search paths.
for path in "$build" "$source"; do
  found=$(grep -rlF "$path" "$root" || true)
  [ -z "$found" ] || fail "$path inside: $found"
done
for program in quenta-tool quenta-cli quenta-sim; do
  runpath=$(readelf -d "$root/usr/bin/$program" | grep -E 'RUNPATH|RPATH' || true)
  grep -q '/work\|/tmp\|/home' <<<"$runpath" && fail "$program searches $runpath"
done

# Manual pages made from each program's own options.
while read -r program option; do
  page=$(zcat "$root/usr/share/man/man1/$program.1.gz")
  grep -q "^\.TH ${program^^} \"1\"" <<<"$page" || fail "$program.1 has no title line"
  grep -qF -- "$option" <<<"$page" || fail "$program.1 does not describe $option"
done <<LIST
quenta-tool \\-\\-simulate
quenta-sim \\-\\-firmware\\-version
quenta-cli quenta\\-cli
LIST

desktop=$root/usr/share/applications/quenta-tool.desktop
grep -qx "Exec=quenta-tool" "$desktop" || fail "desktop entry does not start quenta-tool"
grep -qx "Icon=quenta-tool" "$desktop" || fail "desktop entry names another icon"

# The unpacked tree runs as an installed one: skins from share/quenta, the user's files in
# ~/.local/share/quenta and nothing written beside the programs.
export HOME=$work/home QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME QUENTA_HOME
mkdir -p "$HOME"
"$root/usr/bin/quenta-tool" --version | grep -q "^quenta-tool $version" || fail "unpacked quenta-tool --version"
"$root/usr/bin/quenta-cli" --help >/dev/null || fail "unpacked quenta-cli --help"
timeout 60 "$root/usr/bin/quenta-tool" --simulate --autotest-connect-and-quit >"$work/tool.out" 2>&1 ||
  { cat "$work/tool.out"; fail "unpacked quenta-tool with the simulated sensor"; }
grep -q "autotest: disconnected" "$work/tool.out" || fail "unpacked quenta-tool did not connect and disconnect"
log=$(cat "$HOME"/.local/share/quenta/Log/Quenta_TOOL_*.log 2>/dev/null)
grep -qF "Run-time files: $root/usr/share/quenta" <<<"$log" || fail "run-time files not from share/quenta: $log"
grep -qF "Program folder: $HOME/.local/share/quenta" <<<"$log" || fail "user files not in ~/.local/share/quenta"
grep -q "skin .* could not be loaded\|missing from the skin" <<<"$log" && fail "skin not found: $log"
[ -f "$HOME/.local/share/quenta/appConfig.xml" ] || fail "no settings in ~/.local/share/quenta"
# A recording from the unpacked simulated sensor, drawn by the unpacked heat-map module: the CLI
# finds the module in the private library folder beside its own, not in this build.
"$root/usr/bin/quenta-sim" --link "$work/sensor" --scenario walking --rate 20 >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 300); do [ -e "$work/sensor" ] && break; sleep 0.1; done
"$root/usr/bin/quenta-cli" capture "$work/sensor" --seconds 1 --dir "$work/capture" >"$work/capture.out" 2>&1 ||
  { cat "$work/sim.out" "$work/capture.out"; fail "unpacked quenta-cli capture from the unpacked quenta-sim"; }
kill "$sim"; wait "$sim" 2>/dev/null; sim=
recording=$(ls "$work"/capture/RadarData_*.dat 2>/dev/null | head -n 1)
if [ -n "$recording" ]; then
  "$root/usr/bin/quenta-cli" analyze "$recording" --png "$work/map.png" >"$work/png.out" 2>&1 ||
    { cat "$work/png.out"; fail "unpacked quenta-cli analyze --png"; }
  # The PNG signature, then the picture's width and height (960 x 360) in its header.
  header=$(od -An -tx1 -N24 "$work/map.png" 2>/dev/null | tr -d ' \n')
  [ "$header" = 89504e470d0a1a0a0000000d49484452000003c000000168 ] || fail "analyze --png wrote no 960 x 360 PNG: $header"
else
  fail "no recording in $work/capture"
fi
beside=$(ls "$root/usr/bin" | grep -v '^quenta-' || true)
[ -z "$beside" ] && [ ! -e "$root/usr/share/quenta/appConfig.xml" ] || fail "files written into the installed tree: $beside"

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb"): $(wc -l <"$work/files") files, all in place"
