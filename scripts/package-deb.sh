#!/usr/bin/env bash
# Makes the Debian package kzmv507_VERSION_ARCH.deb (kzmv507_1.0.0_amd64.deb on a PC) in the
# repository's root: builds the programs in build/ as scripts/run.sh does, then packs them with
# CPack (cmake/KzmvDebPackage.cmake says what goes where). Install it with
#   sudo apt install ./kzmv507_VERSION_amd64.deb
# Installs what is missing first (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target deb_programs

# CPack's work folder stays in the build; only the package comes out.
out="$PWD/build/deb-package"
rm -rf "$out"
cpack --config build/CPackConfig.cmake -B "$out"
for deb in "$out"/*.deb; do
  mv -f "$deb" .
  echo "package-deb: $(basename "$deb")"
done
