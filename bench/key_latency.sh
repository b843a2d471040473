#!/usr/bin/env bash
# Key to ear: the time from a volume key typed into the whole program through
# the display to the change in what the sink plays, the sink's own latency
# included, over 40 changes, on a private virtual display with Openbox and a
# private sound server (PulseAudio or PipeWire) with a null sink; idle, or
# beside `stress-ng --cpu N`. bench/key_latency.py does the measure and
# explains it: End and Home on White Noise's scroll bar through XTEST, the
# sink's monitor recorded by parec in pieces that do not lower the sink's
# latency below what the program asks for (a recorder in 20 ms pieces makes
# PulseAudio's sink run at 20 ms, and the program sound sooner than it does
# for a user).
#
# Usage: bench/key_latency.sh [--server pulseaudio|pipewire|both] [--stress N]
#                             [--runs N] [BUILD-FOLDER]
#   defaults: both, no stress, 1 run, build (lullabrook and lullabrook_assets
#   built in it)
# Needs what scripts/deps installs: Xvfb, openbox, xprop, xdotool, pulseaudio,
# pipewire, pipewire-pulse, wireplumber, pactl, parec, python3, and
# stress-ng for --stress. Every process it starts is stopped by its process
# id when it ends.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

server=both stress=0 runs=1
while (($#)); do
  case "$1" in
    --server) server=${2:?--server needs pulseaudio, pipewire or both}; shift 2 ;;
    --stress) stress=${2:?--stress needs a number of processes}; shift 2 ;;
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    *) break ;;
  esac
done
build=${1:-build}
if [[ "$server" == both ]]; then
  status=0
  "$here/key_latency.sh" --server pulseaudio --stress "$stress" --runs "$runs" "$build" || status=1
  "$here/key_latency.sh" --server pipewire --stress "$stress" --runs "$runs" "$build" || status=1
  exit "$status"
fi
case "$server" in
  pulseaudio | pipewire) ;;
  *) echo "no sound server '$server': pulseaudio, pipewire or both" >&2; exit 2 ;;
esac
if ((runs > 1)); then
  status=0
  for ((run = 1; run <= runs; run++)); do
    "$here/key_latency.sh" --server "$server" --stress "$stress" --runs 1 "$build" || status=1
  done
  exit "$status"
fi

program="$build/bin/lullabrook"
changes=40
[[ -x "$program" ]] || { echo "no $program (build it first)" >&2; exit 1; }
for tool in Xvfb openbox xprop pactl parec xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
((stress == 0)) || command -v stress-ng >/dev/null || { echo "stress-ng is not installed" >&2; exit 1; }

source "$here/../scripts/lib/session.sh"
session_begin
session_display 1024x768x24
session_window_manager
session_sound_server "$server" bench
server_name=$(pactl info | awk -F': ' '$1 == "Server Name" {print $2}')

session_start_mixer "$program" "$session_dir/program.log" || exit 1
app=$session_app main=$session_main
session_wait_splash_gone || exit 1
# Light Rain plays from the start at its default level (-19.5 dB); a click
# on White Noise's title (channel 9) switches it on and gives its scroll bar
# the focus, where End and Home go.
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_bar=$((HEIGHT - 314))
xdotool mousemove --sync --window "$main" 48 $((menu_bar + 24 * 10 + 12)) click 1
playing() { (($(session_sink_inputs) >= 1)); }
session_wait_until 10 playing || { echo "the program plays nothing" >&2; exit 1; }
sleep 1  # past the stream's start, into the steady state

# The recorder's pieces (see key_latency.py): on PulseAudio 1000 ms, far
# above the program's request; on PipeWire the graph's quantum as the
# program's stream alone sets it: its node.latency, rounded down to a power
# of two within the graph's 16 to 1024 frames (tests/support/pipewire).
recorder_frames=$session_rate
if [[ "$server" == pipewire ]]; then
  asked=$(pactl list sink-inputs | awk -F'"' '/node.latency/ {split($2, f, "/"); print f[1]; exit}')
  [[ -n "$asked" ]] || { echo "the program's stream states no node.latency" >&2; exit 1; }
  recorder_frames=16
  while ((recorder_frames * 2 <= asked && recorder_frames < 1024)); do recorder_frames=$((recorder_frames * 2)); done
fi

if ((stress > 0)); then
  stress-ng --cpu "$stress" --quiet >/dev/null 2>&1 &
  session_track $!
  sleep 1
fi
result=$(python3 "$here/key_latency.py" bench "$session_rate" "$changes" "$recorder_frames") ||
  status=$?
echo "$server_name, $( ((stress > 0)) && echo "beside stress-ng --cpu $stress" || echo idle):"
sed 's/^/  /' <<<"$result"
exit "${status:-0}"
