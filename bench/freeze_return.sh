#!/usr/bin/env bash
# How soon the sound is back after the sound server was stopped (SIGSTOP)
# for 10 s and went on, beside a plain stream (paplay of a long file on a
# second null sink of the same server) through the same freeze: see
# bench/FreezeReturn.cpp. Three settings, each on a private server: the
# native stream on PulseAudio, the native stream on PipeWire's pulse
# server, and SDL2's PulseAudio driver on PulseAudio.
#
# Usage: bench/freeze_return.sh [BUILD-FOLDER [RUNS [FREEZE-SECONDS]]]
#   defaults: build (the target freeze_return built in it), 20, 10
# Needs pulseaudio, pipewire, pipewire-pulse, wireplumber, pactl, parec and
# paplay (what scripts/deps installs). Every process it starts is stopped by
# its process id.
set -euo pipefail
build=${1:-build}
runs=${2:-20}
freeze=${3:-10}
tool="$build/bench/freeze_return"
[[ -x "$tool" ]] || { echo "no $tool: build the target freeze_return first" >&2; exit 2; }

echo "== the native stream on PulseAudio"
env -u SDL_AUDIODRIVER "$tool" pulseaudio "$runs" "$freeze"
echo "== the native stream on PipeWire"
env -u SDL_AUDIODRIVER "$tool" pipewire "$runs" "$freeze"
echo "== SDL2 on PulseAudio"
SDL_AUDIODRIVER=pulseaudio "$tool" pulseaudio "$runs" "$freeze"
