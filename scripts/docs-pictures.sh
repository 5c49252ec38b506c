#!/usr/bin/env bash
# Makes the pictures in docs/ that need no window, with kzmv507-render (no display used):
#   docs/figure_views.png  the figure from the front, its left side and three-quarters
#   docs/figure_faces.png  the 25 faces: base pictures 1 to 5 down, strip pictures 1 to 5 across
#   docs/wave.gif          the wave of motions/wave.motion as a moving picture
# The pictures of the window itself (docs/window_*.png) need the window and are not made here.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kzmv507-render
render=(env -u DISPLAY build/bin/kzmv507-render --no-banner)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No time stamps in the pictures: the same repository makes the same files.
stamp_free=(-define png:exclude-chunks=date,time)

# The camera always aims at the window's target, the origin; motor 17 lowers the figure so
# that the part shown stands in the middle (setting 127 + n moves it by 2n units).

# Views: the whole figure, 14 units lower.
for view in "front 0 5" "side 90 5" "three-quarter -35 12"; do
  read -r name azimuth elevation <<<"$view"
  "${render[@]}" 17 120 --size 500x700 --distance 38 --azimuth "$azimuth" --elevation "$elevation" \
    --out "$work/view_$name.png"
done
convert "$work/view_front.png" "$work/view_side.png" "$work/view_three-quarter.png" +append "${stamp_free[@]}" docs/figure_views.png

# Faces: the head, 22 units lower. Motor 24 picks the base picture (setting 127 + 32 (5 - base)),
# motor 25 the strip picture (setting 127 + 32 (strip - 1)).
faces=()
for base in 1 2 3 4 5; do
  for strip in 1 2 3 4 5; do
    "${render[@]}" 17 116 24 $((127 + 32 * (5 - base))) 25 $((127 + 32 * (strip - 1))) \
      --size 220x220 --distance 64 --elevation 0 --out "$work/face_${base}_${strip}.png"
    faces+=("$work/face_${base}_${strip}.png")
  done
done
montage "${faces[@]}" -tile 5x5 -geometry +0+0 "${stamp_free[@]}" docs/figure_faces.png

# The wave as the window plays it, 20 frames a second, without the banner.
"${render[@]}" --size 306x283 --fps 20 --motion motions/wave.motion --out docs/wave.gif
echo "docs/figure_views.png docs/figure_faces.png docs/wave.gif written"
