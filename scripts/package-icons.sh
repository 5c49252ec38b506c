#!/usr/bin/env bash
# Makes the figure's icon of the desktop entry, packaging/icons/hicolor/SIZE/apps/kzmv507.png, with
# kzmv507-render (no display used): the figure in its start-up pose, turned a little, on a
# transparent background, drawn large and scaled down to each size so that its edges are smooth.
# The Debian package installs the icons as they are committed (cmake/KzmvDebPackage.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kzmv507-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No time stamps in the pictures: the same repository makes the same files.
stamp_free=(-define png:exclude-chunks=date,time)

# Motor 17 lowers the figure a little, so that it stands in the middle of the picture.
env -u DISPLAY build/bin/kzmv507-render --no-banner 17 121 --size 1024x1024 --distance 46 --azimuth -20 \
  --elevation 8 --out "$work/figure.png"
# The background is the window's plain blue, which the figure's lit colours never are: it becomes
# transparent, and the figure is centred on a square a little larger than itself.
convert "$work/figure.png" -transparent 'rgb(0,0,255)' -trim +repage "$work/trimmed.png"
side=$(convert "$work/trimmed.png" -format '%[fx:round(max(w,h)*1.06)]' info:)
convert "$work/trimmed.png" -background none -gravity center -extent "${side}x${side}" "$work/square.png"
for size in 32 48 64 128 256; do
  folder="packaging/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$folder"
  convert "$work/square.png" -filter Lanczos -resize "${size}x${size}" "${stamp_free[@]}" "$folder/kzmv507.png"
done
echo "packaging/icons/hicolor/*/apps/kzmv507.png written"
