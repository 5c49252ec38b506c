#!/usr/bin/env bash
# Start-up and idle frames of the figure window, seen from outside on a headless display.
#
#   bench/window_frames.sh [BUILD_FOLDER] [RUNS] [IDLE_SECONDS]     (defaults: build, 5, 10)
#
# 1. Start to first frame: RUNS fresh programs; for each, the milliseconds from starting it to
#    the first screenshot of its window that equals the settled start picture (the figure with
#    its face and banner drawn). Prints each run, the minimum and the median.
# 2. Idle frames: one program left alone for IDLE_SECONDS after a settling second; prints the
#    frames it drew (the frame rates its caption showed, added up), its CPU time (user + system)
#    per frame and per second (on a busy machine a missed caption skews the first, not the
#    second), and the X server's CPU time per frame, which the frames' copies cost there.
# 3. The same for the yardstick, the window drawing nothing but its clear colour
#    (kzmv507-clear-only), where the build has it.
#
# Runs on its own headless display (xvfb-run) unless KZMV_BENCH_DISPLAY_READY is set.
set -euo pipefail

source "$(dirname "$0")/running_figure.sh"
run_on_own_display "$@"
use_build "${1:-}"
runs="${2:-5}"
idle_seconds="${3:-10}"
require_built "$program" "$probe"

work="$(mktemp -d /tmp/kzmv507-window-frames-XXXXXX)"

start_figure
"$probe" still "$work/start.ppm"
stop_figure

echo "== start to first frame ($runs fresh programs)"
times=()
for ((run = 1; run <= runs; ++run)); do
  start_ns=$(date +%s%N)
  start_figure
  ms=$("$probe" await "$work/start.ppm" "$start_ns" 30)
  stop_figure
  echo "  run $run: $ms ms"
  times+=("$ms")
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "  minimum ${sorted[0]} ms, median ${sorted[$(( runs / 2 ))]} ms"

# idle_frames LABEL: the idle measurement of the program in $program.
idle_frames() {
  echo
  echo "== idle frames, $1 ($idle_seconds s)"
  x_server_pid=$(pgrep -f "Xvfb ${DISPLAY}( |$)" | head -1 || true)
  start_figure
  "$probe" still "$work/settled.ppm" >/dev/null
  program_before=$(cpu_ms "$figure_pid")
  server_before=$([[ -n "$x_server_pid" ]] && cpu_ms "$x_server_pid" || echo 0)
  "$probe" captions "$idle_seconds" >"$work/captions.txt"
  program_used=$(( $(cpu_ms "$figure_pid") - program_before ))
  server_used=$(( $([[ -n "$x_server_pid" ]] && cpu_ms "$x_server_pid" || echo 0) - server_before ))
  stop_figure
  # Each caption is the frame rate of the second before it ("27.3 FPS").
  frames=$(awk '{ for (i = 1; i <= NF; ++i) if ($(i + 1) == "FPS") sum += $i } END { printf "%d", sum }' "$work/captions.txt")
  echo "  frames drawn:        $frames ($(awk -v f="$frames" -v s="$idle_seconds" 'BEGIN { printf "%.1f", f / s }') a second)"
  if (( frames > 0 )); then
    echo "  program's CPU:       $program_used ms ($(awk -v c="$program_used" -v f="$frames" 'BEGIN { printf "%.2f", c / f }') ms a frame, $(awk -v c="$program_used" -v s="$idle_seconds" 'BEGIN { printf "%d", c / s }') ms a second)"
    if [[ -n "$x_server_pid" ]]; then
      echo "  X server's CPU:      $server_used ms ($(awk -v c="$server_used" -v f="$frames" 'BEGIN { printf "%.2f", c / f }') ms a frame)"
    fi
  fi
}
idle_frames "the figure"

# 3. The yardstick: the same window with every object of its scene hidden, so that its frames
#    are the clear colour only (kzmv507-clear-only, built beside the program).
if [[ -x "$build/bin/kzmv507-clear-only" ]]; then
  program="$build/bin/kzmv507-clear-only"
  idle_frames "clear colour only"
fi
