# Sourced by the window benchmarks (motor_stream.sh, window_frames.sh): their own headless
# display, the check that the programs they run are built, starting and stopping the figure
# program in the work folder, and the CPU time a process has used.
# Expects $work (a scratch folder, removed on exit) by the time the figure is started.

# Runs the calling script again on a headless display of its own (xvfb-run) unless
# KZMV_BENCH_DISPLAY_READY says it already has one. Call with the script's arguments.
run_on_own_display() {
  if [[ -z "${KZMV_BENCH_DISPLAY_READY:-}" ]]; then
    exec env KZMV_BENCH_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
  fi
}

# use_build [BUILD_FOLDER]: $build (default: build beside bench/), and in it $program (the figure
# program) and $probe (motor_stream_probe).
use_build() {
  build="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../build}" && pwd)"
  program="$build/bin/kzmv507"
  probe="$build/bench/stream/motor_stream_probe"
}

# require_built PROGRAM...: exits 2, naming what to build, when one of the programs is missing.
require_built() {
  local wanted="" name i file
  for ((i = 1; i <= $#; ++i)); do
    name=$(basename "${!i}")
    if ((i == 1)); then wanted=$name; elif ((i == $#)); then wanted+=" and $name"; else wanted+=", $name"; fi
  done
  for file in "$@"; do
    [[ -x "$file" ]] || { echo "$(basename "$0"): $file is missing; build $wanted" >&2; exit 2; }
  done
}

figure_pid=""
stop_figure() {
  if [[ -n "$figure_pid" ]]; then
    kill "$figure_pid" 2>/dev/null || true
    wait "$figure_pid" 2>/dev/null || true
    figure_pid=""
  fi
}
trap 'stop_figure; rm -rf "${work:-}"' EXIT

start_figure() {
  (cd "$work" && LC_ALL=C exec "$program" 2>>"$work/figure.log") &
  figure_pid=$!
}

# CPU time process $1 has used so far, in milliseconds (user + system).
cpu_ms() {
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo $(( ticks * 1000 / $(getconf CLK_TCK) ))
}
