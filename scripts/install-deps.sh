#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the figure window need; with the
# argument "windows", those of the Windows build instead: the MinGW-w64 cross compiler,
# GoogleTest's source, Wine with the libraries it loads for windows and OpenGL (OSMesa for
# OpenGL into bitmaps), zip, and Python for the Windows bridge's client.
# Idempotent: packages already present are left alone. Must run as root (or with sudo).
set -euo pipefail

if [ "${1:-}" = windows ]; then
  packages=(
    cmake ninja-build g++-mingw-w64-x86-64-posix googletest nlohmann-json3-dev zip
    wine wine64 fonts-wine
    libgl1 libgl1-mesa-dri libosmesa6 libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2
    libxrender1 libxxf86vm1 libfreetype6 libfontconfig1
    xvfb xauth imagemagick python3
  )
else
  packages=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev libqt6opengl6-dev
    libgl-dev libgl1-mesa-dri libglu1-mesa-dev
    libegl-dev libegl-mesa0
    libx11-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    xvfb xauth x11-utils xdotool imagemagick openbox python3
    clang libclang-rt-dev
    fonts-liberation
    dpkg-dev file desktop-file-utils python3-venv python3-wheel-whl mypy
    libgif-dev libassimp-dev nodejs
  )
  # Node.js from elsewhere may bring its own npm; Debian's comes as a package of its own.
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Khronos glTF validator the export tests run, at the version its lockfile names; installed
# again only when the lockfile is newer than what npm installed.
if [ "${1:-}" != windows ]; then
  validator="$(dirname "$0")/../tests/mesh_export/gltf_validator"
  if [ ! "$validator/node_modules/.package-lock.json" -nt "$validator/package-lock.json" ]; then
    npm ci --prefix "$validator" --no-audit --no-fund --loglevel=error
  fi
fi
