#!/usr/bin/env bash
# The time from a start to the first sound on the sink, the program beside
# paplay, over several starts on one PulseAudio server that has served them
# before, on a private virtual display with a window manager and a private
# PulseAudio with a mono null sink at 22050 Hz. Each series runs on a server
# started anew, so its first start is on a fresh server and the others on a
# server that has served the same player before.
#
# The players: the program (which plays Light Rain by itself at its start),
# paplay of a 3 s tone with its own buffering (it asks the sink for about
# 2 s of latency), and the same with --latency-msec=40 (about the latency
# the program's stream asks for).
# The sink's conditions (bench/first_sound.py says how each is recorded):
#   1. kept running by a recorder of its monitor throughout, as
#      bench/whole_process.sh measures the first sound;
#   2. left idle between starts, the recorder attached once the player's
#      stream has appeared;
#   3. the same with module-suspend-on-idle (its default timeout, 5 s) and
#      6 s between starts, so that every start finds the sink suspended;
#   4. the program alone with no recorder at all, idle and suspend-on-idle:
#      whether it gives up a stream the server has not started to play.
# Per start: the stream appeared at, the first sound at (ms after the
# start), the streams replaced before it, and the silence the sink had
# rendered ahead at the start (ms).
#
# Usage: bench/first_sound.sh [BUILD-FOLDER [STARTS]]
#   defaults: build (lullabrook built in it), 6 starts a series
# Needs what scripts/deps installs: Xvfb, openbox, xprop, pulseaudio,
# pactl, parec, paplay, sox, python3. Every process it starts is stopped by
# its process id when it ends.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
starts=${2:-6}
program="$build/bin/lullabrook"
[[ -x "$program" ]] || { echo "no $program (build it first)" >&2; exit 1; }
for tool in Xvfb openbox xprop pactl parec paplay sox python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

source "$here/../scripts/lib/session.sh"
session_begin
session_display 1024x768x24
session_window_manager
session_sound_server pulseaudio bench
tone="$session_dir/tone.wav"
sox -n -r "$session_rate" -c 1 -b 16 "$tone" synth 3 sine 440 vol 0.1

# series TITLE SUSPEND RECORDER GAP PLAYER...: one series on a fresh server.
series() {
  local title=$1 suspend=$2 recorder=$3 gap=$4
  shift 4
  session_sound_server_restart
  if [[ "$suspend" == yes ]]; then
    pactl load-module module-suspend-on-idle >/dev/null
  fi
  echo
  echo "$title"
  echo "  start  stream appeared  first sound  replaced  sink ahead"
  python3 "$here/first_sound.py" "$session_sink" "$session_rate" "$recorder" "$starts" "$gap" "$@" |
    while read -r n appeared heard replaced ahead; do
      printf '  %5s  %12s ms  %8s ms  %8s  %7s ms\n' "$n" "$appeared" "$heard" "$replaced" "$ahead"
    done
}

echo "First sound after the start on $(pactl info | awk -F': ' '$1 == "Server Name" {print $2}')" \
  "$(pactl info | awk -F': ' '$1 == "Server Version" {print $2}'), null sink at $session_rate Hz"
for condition in "kept running|no|running|3" "idle|no|idle|3" "suspend-on-idle|yes|on-stream|6"; do
  IFS='|' read -r name suspend recorder gap <<<"$condition"
  series "lullabrook, sink $name" "$suspend" "$recorder" "$gap" "$program"
  series "paplay, sink $name" "$suspend" "$recorder" "$gap" paplay "$tone"
  series "paplay --latency-msec=40, sink $name" "$suspend" "$recorder" "$gap" paplay --latency-msec=40 "$tone"
done
series "lullabrook, sink idle, no recorder" no none 3 "$program"
series "lullabrook, sink suspend-on-idle, no recorder" yes none 6 "$program"
