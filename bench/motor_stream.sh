#!/usr/bin/env bash
# Streams joint commands at the running figure window and reads the final pose back off the
# screen.
#
#   bench/motor_stream.sh [BUILD_FOLDER] [COMMANDS]      (defaults: build, 100000)
#
# 1. A first program gets only the final pose (one command per joint motor); its picture is
#    the reference.
# 2. A fresh program gets COMMANDS joint commands through `kzmv507-motor -`, cycling over
#    the 18 joint motors with changing settings. The stream runs in 18 phases: at the end of
#    phase k joint motor k gets its final setting and is never sent again, so the final pose
#    depends on commands spread over the whole stream, not only on its tail. A lost command
#    among those, or one applied out of order, leaves a pose other than the reference.
# 3. Another fresh program gets the same stream from the client library as fast as it can
#    send (all read first): what the window does when commands come faster than it applies.
#    One more gets it from the client library paced at 100,000 commands a second.
# 4. The yardstick: the same stream through `kzmv507-motor -` into a bare Xlib window of the
#    figure window's class that only counts the messages (motor_stream_probe sink).
# For each stream into the figure the script reports the commands per second sent, the time
# from the last command sent to the final pose on screen, the commands per second applied
# (first command sent to the final pose shown), the program's CPU time, and the captions
# (frame rates) seen while the stream ran; for the yardstick, the commands per second the bare
# window received. It exits 1 when a final pose never showed or a command never arrived.
#
# Runs on its own headless display (xvfb-run) unless KZMV_BENCH_DISPLAY_READY is set.
set -euo pipefail

source "$(dirname "$0")/running_figure.sh"
run_on_own_display "$@"
use_build "${1:-}"
commands="${2:-100000}"
motor="$build/bin/kzmv507-motor"
require_built "$program" "$motor" "$probe"

work="$(mktemp -d /tmp/kzmv507-motor-stream-XXXXXX)"

joint_motors=(0 1 2 3 5 6 7 8 9 10 11 12 13 14 15 19 20 21)
# The final pose: every joint motor but the figure root's three away from the centre.
final_settings=(60 40 180 140 100 150 110 200 210 80 150 100 170 90 140 127 127 127)
final_pairs=()
for k in "${!joint_motors[@]}"; do final_pairs+=("${joint_motors[$k]}" "${final_settings[$k]}"); done

# The stream: phase k (of 18) cycles over the joint motors k..17 and ends with motor k's
# final setting.
awk -v n="$commands" -v motors="${joint_motors[*]}" -v finals="${final_settings[*]}" 'BEGIN {
  count = split(motors, m, " "); split(finals, f, " ");
  sent = 0;
  for (k = 1; k <= count; ++k) {
    phaseEnd = int(n * k / count);
    for (i = 0; sent < phaseEnd - 1; ++i) {
      j = k + i % (count - k + 1);
      print m[j], (sent * 37 + j * 11) % 256;
      ++sent;
    }
    print m[k], f[k];
    ++sent;
  }
}' >"$work/stream.txt"
[[ "$(wc -l <"$work/stream.txt")" -eq "$commands" ]] || { echo "motor_stream.sh: stream has the wrong length" >&2; exit 2; }

echo "reference: the final pose sent as ${#joint_motors[@]} commands to a fresh program"
start_figure
"$probe" reference "$work/reference.ppm" "${final_pairs[@]}"
stop_figure

# run_stream NAME SENDER...: a fresh program gets the whole stream from SENDER, which reads
# the stream file on its standard input.
failed=0
run_stream() {
  local name=$1; shift
  echo
  echo "== $commands joint commands through $name"
  start_figure
  "$motor" --wait 15 2 127 # waits for the window; the shoulder root at 127 is its start value
  sleep 1                  # a few frames drawn, the caption counting
  "$probe" captions 600 >"$work/captions.txt" &
  local captions_pid=$! cpu_before start_ns sent_ns latency_ms status=0 alive=yes
  cpu_before=$(cpu_ms "$figure_pid")
  start_ns=$(date +%s%N)
  "$@" >/dev/null <"$work/stream.txt"
  sent_ns=$(date +%s%N)
  latency_ms=$("$probe" await "$work/reference.ppm" "$sent_ns" 120) || status=$?
  local cpu_used=$(( $(cpu_ms "$figure_pid") - cpu_before ))
  sleep 1.5                # one more caption after the stream
  kill "$captions_pid" 2>/dev/null || true
  wait "$captions_pid" 2>/dev/null || true
  kill -0 "$figure_pid" 2>/dev/null || alive=no
  stop_figure

  local send_ms=$(( (sent_ns - start_ns) / 1000000 ))
  echo "frame-rate captions (ms since the stream's start, give or take a few):"
  sed 's/^/  /' "$work/captions.txt"
  echo "sent in:                  $send_ms ms ($(( commands * 1000 / (send_ms > 0 ? send_ms : 1) )) commands/s)"
  if [[ $status -ne 0 ]]; then
    mkdir -p "$build/bench/stream"
    cp "$work/reference.ppm" "$build/bench/stream/reference.ppm"
    cp "$work/reference.ppm.last.ppm" "$build/bench/stream/last_seen.ppm" 2>/dev/null || true
    echo "FAILED: the final pose never showed (program alive: $alive); pictures in $build/bench/stream/"
    failed=1
    return
  fi
  local applied_ms=$(( send_ms + latency_ms ))
  echo "last command to pose:     $latency_ms ms"
  echo "applied in:               $applied_ms ms ($(( commands * 1000 / (applied_ms > 0 ? applied_ms : 1) )) commands/s, first sent to final pose shown)"
  echo "program's CPU time:       $cpu_used ms ($(( cpu_used * 1000000 / commands / 1000 )).$(( cpu_used * 1000000 / commands % 1000 / 100 )) us a command, repaints included)"
  echo "final pose:               equal to the reference, pixel for pixel (program alive: $alive)"
}

run_stream "kzmv507-motor -" "$motor" -
run_stream "the client library (all read first, then sent at once)" "$probe" send /dev/stdin
run_stream "the client library, paced at 100,000 commands/s" "$probe" send /dev/stdin 100000

echo
echo "== yardstick: $commands joint commands through kzmv507-motor - into a bare Xlib window"
"$probe" sink "$commands" 120 >"$work/sink.txt" &
sink_pid=$!
start_ns=$(date +%s%N)
"$motor" --wait 15 - >/dev/null <"$work/stream.txt"
sent_ns=$(date +%s%N)
if wait "$sink_pid"; then
  received_ms=$(cat "$work/sink.txt")
  send_ms=$(( (sent_ns - start_ns) / 1000000 ))
  echo "sent in:                  $send_ms ms, window start-up wait included"
  echo "received in:              $received_ms ms, first to last ($(( commands * 1000 / (received_ms > 0 ? received_ms : 1) )) commands/s)"
else
  echo "FAILED: the bare window received $(cat "$work/sink.txt") of $commands commands"
  failed=1
fi
exit $failed
