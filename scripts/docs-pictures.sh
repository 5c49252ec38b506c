#!/usr/bin/env bash
# Makes the pictures in docs/ that need no window, with kzmv507-render (no display used):
#   docs/figure_views.png  the figure from the front, its left side and three-quarters
#   docs/figure_faces.png  the 25 faces: base pictures 1 to 5 down, strip pictures 1 to 5 across
#   docs/wave.gif          the wave of motions/wave.motion as a moving picture
# and one that needs the windows, on an X server of its own (Xvfb, 1280 x 1024):
#   docs/editor_beside_window.png  the panel's motion editor beside the figure window
# The other pictures of the window itself (docs/window_*.png) are not made here.
set -euo pipefail
cd "$(dirname "$0")/.."

# Run again under xvfb-run for the editor's picture: the figure window and the panel, a motion
# open in the editor, one key selected, the screen cut to the two windows.
if [ "${1:-}" = editor-picture ]; then
  work=$2
  build/bin/kzmv507 >"$work/figure.log" 2>&1 &
  figure=$!
  build/bin/kzmv507-motor --wait 20 --get >/dev/null
  xdotool search --sync --class TFormKZMV507 | while read -r w; do xdotool windowmove "$w" 0 0; done
  # Beside the figure window (523 pixels wide), as wide as the panel starts.
  build/bin/kzmv507-panel -geometry 740x1000+535+0 "$work/two-arm-wave.motion" >"$work/panel.log" 2>&1 &
  panel=$!
  window=$(xdotool search --sync --name "kzmv507 panel")
  sleep 2
  # The key at 1000 ms (the third row): the figure waves with both forearms out.
  xdotool windowfocus "$window" mousemove --window "$window" 60 150 click 1
  sleep 1
  import -window root -crop 1280x1004+0+0 +repage "$work/editor.png"
  kill "$panel" "$figure"
  wait "$panel" "$figure" 2>/dev/null || true
  exit 0
fi

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kzmv507-render
render=(env -u DISPLAY build/bin/kzmv507-render --no-banner)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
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

# The editor beside the figure window, a two-arm wave and a bow open in it (the panel's own pose
# library beside the motion).
cmake --build build -j "$(nproc)" --target kzmv507 kzmv507-panel kzmv507-motor
cp motions/poses.txt "$work/poses.txt"
cat >"$work/two-arm-wave.motion" <<'END'
# Both arms wave, then the figure bows.
poses poses.txt
0      @start-up
500    0 254  2 191  8 0  10 63     # both forearms up
1000   0 170  8 84                  # and out to the sides
1500   0 254  8 0
2000   0 170  8 84
2500   @arms-down
ease in-out
3500   @bow
END
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/docs-pictures.sh editor-picture "$work"
convert "$work/editor.png" "${stamp_free[@]}" docs/editor_beside_window.png
echo "docs/figure_views.png docs/figure_faces.png docs/wave.gif docs/editor_beside_window.png written"
