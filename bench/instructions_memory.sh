#!/usr/bin/env bash
# What opening and closing the Instructions window leaves behind: the real
# program on a private virtual display (with a window manager) and a private
# sound server opens Help > Instructions by its keys (Alt+H, I, typed through
# XTEST) and closes it by the window manager's close request, again and
# again. It prints the program's resident memory (VmRSS) after the first
# cycles and after the last, and with --heaptrack also the peak of the heap
# that heaptrack sees in a run of each length. A window that is unloaded
# leaves nothing behind, so both figures stay where the first cycles put
# them.
#
# Usage: bench/instructions_memory.sh [--heaptrack] [BUILD-FOLDER [CYCLES [FIRST]]]
#        (defaults: build, 600 cycles, the first figure after 10)
# Needs: Xvfb, openbox, pulseaudio, pactl, xdotool, perl; heaptrack and
# heaptrack_print for --heaptrack. Every process it starts is stopped by its
# process id when it ends (the private session: scripts/lib/session.sh).
set -euo pipefail

heaptrack=false
if [[ "${1:-}" == "--heaptrack" ]]; then
  heaptrack=true
  shift
fi
build=${1:-build}
cycles=${2:-600}
first=${3:-10}
program="$build/bin/lullabrook"
close_tool="$build/tests/e2e/lullabrook_close_window"

[[ -x "$program" ]] || { echo "no program at $program (build the target lullabrook)" >&2; exit 1; }
[[ -x "$close_tool" ]] || { echo "no $close_tool (build the target lullabrook_close_window)" >&2; exit 1; }
tools=(Xvfb openbox pulseaudio pactl xdotool perl)
$heaptrack && tools+=(heaptrack heaptrack_print)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
((first >= 1 && first <= cycles)) || { echo "FIRST must lie between 1 and CYCLES" >&2; exit 1; }

# The private session (scripts/lib/session.sh): a display, Openbox with the
# tests' configuration (new windows focused, no key bindings, so that every
# key reaches the program) and a PulseAudio server with a null sink, each
# stopped by its process id at the end. The program gets a home of the
# session's own, so that nothing of the machine's user is read.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/session.sh"
session_begin
work=$session_dir
session_display 1024x768x24
session_window_manager
session_sound_server pulseaudio bench
export HOME="$work/home"

kb() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }
mb() { perl -e "printf '%.1f', $1 / 1024"; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
instructions_shown() { [[ -n "$(visible '^Lullabrook Instructions$')" ]]; }
instructions_gone() { [[ -z "$(visible '^Lullabrook Instructions$')" ]]; }

# run CYCLES [heaptrack-output]: starts the program (under heaptrack when an
# output is given), opens and closes Instructions CYCLES times, notes VmRSS
# after the first FIRST cycles and after the last, then ends the program by
# the mixer's close request. Prints "rss-after-first rss-after-last" in kB.
run() {
  local count=$1 output=${2:-} launcher=() rss_first="" rss_last main pid focus_main i
  [[ -n "$output" ]] && launcher=(heaptrack -o "$output")
  "${launcher[@]}" "$program" >"$work/program.log" 2>&1 &
  local started=$!
  session_track $started
  main=$(timeout 60 xdotool search --sync --onlyvisible --name '^lullabrook\.example$' 2>/dev/null | head -n1)
  [[ -n "$main" ]] || { echo "the mixer window did not appear" >&2; return 1; }
  pid=$(xdotool getwindowpid "$main")
  # The splash goes after 5 s and gives the keyboard back to the mixer.
  splash_gone() { (($(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) == 1)); }
  session_wait_until 30 splash_gone || { echo "the splash did not go" >&2; return 1; }
  focus_main() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$main" ]]; }
  for ((i = 1; i <= count; i++)); do
    session_wait_until 10 focus_main || { echo "cycle $i: the mixer does not have the focus" >&2; return 1; }
    xdotool key alt+h
    sleep 0.05  # the menu opens before its item's key
    xdotool key i
    session_wait_until 20 instructions_shown || { echo "cycle $i: Instructions did not open" >&2; return 1; }
    "$close_tool" "$(visible '^Lullabrook Instructions$')"
    session_wait_until 20 instructions_gone || { echo "cycle $i: Instructions did not close" >&2; return 1; }
    if ((i == first || i == count)); then
      sleep 1  # deferred deletes and the window manager's last requests
      [[ $i == "$first" ]] && rss_first=$(kb "$pid" VmRSS)
      [[ $i == "$count" ]] && rss_last=$(kb "$pid" VmRSS)
    fi
  done
  "$close_tool" "$main"
  wait "$started" 2>/dev/null || true
  session_stop $started
  echo "$rss_first $rss_last"
}

peak_heap() {
  heaptrack_print -f "$1" 2>/dev/null | awk '/^peak heap memory consumption:/ {print $5}'
}

run "$cycles" >"$work/rss"
read -r rss_first rss_last <"$work/rss"
cat <<EOF

Opening and closing Help > Instructions ($cycles cycles)
VmRSS after $first cycles (MB)       $(mb "$rss_first")
VmRSS after $cycles cycles (MB)      $(mb "$rss_last")
EOF
if $heaptrack; then
  run "$first" "$work/first" >/dev/null
  run "$cycles" "$work/last" >/dev/null
  cat <<EOF
heaptrack peak heap, a run of $first cycles       $(peak_heap "$work/first".*)
heaptrack peak heap, a run of $cycles cycles      $(peak_heap "$work/last".*)
EOF
fi
