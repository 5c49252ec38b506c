# Sourced by the window benchmarks (motor_stream.sh, window_frames.sh): starting and stopping
# the figure program in the work folder, and the CPU time a process has used.
# Expects $program (the figure program) and $work (a scratch folder, removed on exit).

figure_pid=""
stop_figure() {
  if [[ -n "$figure_pid" ]]; then
    kill "$figure_pid" 2>/dev/null || true
    wait "$figure_pid" 2>/dev/null || true
    figure_pid=""
  fi
}
trap 'stop_figure; rm -rf "$work"' EXIT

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
