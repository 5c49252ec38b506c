#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 and packs what a Windows user gets into
# build-windows/kzmv507-windows.zip: kzmv507.exe with the figure's bitmaps beside it,
# kzmv507-motor.exe, kzmv507-motion.exe, kzmv507-bridge.exe, smdinfo.exe, the motions with the
# pose library, the bridge's Python client
# and a short README.txt (with the motor table of README.md). The programs need no DLL beyond
# those Windows ships (checked here).
# Installs what is missing first (scripts/install-deps.sh windows).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh windows

build=build-windows
# Compiler caching where the machine has ccache (a developer's machine; CI builds afresh).
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${launcher[@]}" ${KZMV_WINDOWS_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)" ${KZMV_WINDOWS_TARGETS:-}

# The DLLs a program may load: those every Windows installation has.
system_dlls="kernel32.dll user32.dll gdi32.dll opengl32.dll comctl32.dll ole32.dll oleaut32.dll
  windowscodecs.dll msvcrt.dll advapi32.dll shell32.dll ws2_32.dll"
programs=("$build/bin/kzmv507.exe" "$build/bin/kzmv507-motor.exe" "$build/bin/kzmv507-motion.exe"
  "$build/bin/kzmv507-bridge.exe" "$build/bin/smdinfo.exe")
for program in "${programs[@]}"; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print tolower($3)}'); do
    if ! grep -qw "$dll" <<<"$system_dlls"; then
      echo "build-windows: $program needs $dll, which Windows does not ship" >&2
      exit 1
    fi
  done
done

# The zip holds the programs without their debugging information, and the bitmaps beside them.
package="$build/package/kzmv507-windows"
rm -rf "$build/package"
mkdir -p "$package"
for program in "${programs[@]}"; do
  x86_64-w64-mingw32-strip -o "$package/$(basename "$program")" "$program"
done
cp data/*.bmp clients/python/kzmv507.py "$package/"
mkdir -p "$package/motions"
cp motions/*.motion motions/poses.txt "$package/motions/"
# The readme with README.md's motor table in place of its marker, in Windows' line ends.
awk 'FNR == NR { if (/<!-- end of motor map/) keep = 0; if (keep) table = table $0 "\n"; if (/<!-- motor map:/) keep = 1; next }
     /^@MOTOR_TABLE@$/ { printf "%s", table; next } { print }' README.md docs/windows/README.txt.in |
  sed 's/$/\r/' >"$package/README.txt"
rm -f "$build/kzmv507-windows.zip"
(cd "$build/package" && zip -q -r ../kzmv507-windows.zip kzmv507-windows)
echo "build-windows: $build/kzmv507-windows.zip"
