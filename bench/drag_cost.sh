#!/usr/bin/env bash
# What a continuous drag costs the program, beside the least a Qt program
# costs for the same input: a key every 33 ms on a focused volume scroll bar
# of the program (channel 11, with all twelve channels playing, as in
# bench/whole_process.sh), and the same keys on the one 78 x 25 QScrollBar
# of bench/MinimalScrollBar.cpp. Both run in one private session (Xvfb,
# Openbox with the tests' configuration, a private sound server with a null
# sink), the keys typed through the display (XTEST, xdotool) into whichever
# window is active, taking turns: three drags of each.
#
# For each drag it prints the CPU share of the whole process (% of a core,
# from the scheduler's run times of all its threads, /proc/PID/task/*/
# schedstat), that of its user-interface thread and its X event thread
# alone (the part a drag's drawing and focus handling cost, without the
# sound layer's threads), and the wake-ups (voluntary context switches) per
# second of all its threads and of those two.
#
# Usage: bench/drag_cost.sh [--server pulseaudio|pipewire] [BUILD-FOLDER [SECONDS]]
#   defaults: pulseaudio, build, 20 s a drag. It builds the targets it runs
#   (lullabrook, lullabrook_assets, minimal_scroll_bar) in the build folder.
# Needs what scripts/deps installs: Xvfb, openbox, xprop, xdotool, pactl,
# pulseaudio (or pipewire, pipewire-pulse, wireplumber), perl.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

server=pulseaudio
if [[ "${1:-}" == --server ]]; then
  server=${2:?--server needs pulseaudio or pipewire}
  shift 2
fi
build=${1:-build}
drag_seconds=${2:-20}
runs=3

cmake --build "$build" --target lullabrook lullabrook_assets minimal_scroll_bar >/dev/null
program="$build/bin/lullabrook"
minimal="$build/bench/minimal_scroll_bar"
for tool in Xvfb openbox xprop pactl xdotool perl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

source "$here/../scripts/lib/session.sh"
session_begin
work=$session_dir
session_display 1024x768x24
session_window_manager
session_sound_server "$server" bench

# The program: its splash gone, all twelve channels switched on by clicks
# on their titles, the last click leaving the focus on channel 11's bar.
session_start_mixer "$program" "$work/program.log" || exit 1
app=$session_app main=$session_main
session_wait_splash_gone || exit 1
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_bar=$((HEIGHT - 314))
for i in 0 1 3 4 5 6 7 8 9 10 11; do
  xdotool mousemove --sync --window "$main" 48 $((menu_bar + 24 * (i + 1) + 12)) click 1
  sleep 0.2  # one click at a time, as a user would; nothing waits on it
done
playing() { (($(session_sink_inputs) >= 1)); }
session_wait_until 10 playing || { echo "the program plays nothing" >&2; exit 1; }
# The pointer leaves the window, so that no highlight runs during a drag.
xdotool mousemove 1000 700

"$minimal" 2>"$work/minimal.log" &
floor=$!
session_track $floor
floor_window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$floor" --name '^minimal scroll bar$' | head -n1)
[[ -n "$floor_window" ]] || { echo "the minimal program's window did not appear" >&2; exit 1; }

# The keys of one drag: from the default step -13 up to 0, then down to -19
# and back up, one step a key, never to -20 (which would stop the channel).
keys=()
for ((i = 0; i < 13; i++)); do keys+=(Right); done
while ((${#keys[@]} * 33 < drag_seconds * 1000)); do
  for ((i = 0; i < 19; i++)); do keys+=(Left); done
  for ((i = 0; i < 19; i++)); do keys+=(Right); done
done
# Every drag ends where it began: back down to -13.
for ((i = 0; i < 6; i++)); do keys+=(Left); done

now() { date +%s.%N; }
# counters PID: "run-ns wake-ups ui-run-ns ui-wake-ups" of all the process's
# threads, and of its user-interface thread (the process's first) and Qt's
# X event thread (QXcbEventQueue) alone.
counters() {
  local t name ns sw total_ns=0 total_sw=0 ui_ns=0 ui_sw=0
  for t in /proc/"$1"/task/*; do
    name=$(cat "$t/comm" 2>/dev/null) || continue
    ns=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null) || continue
    sw=$(awk '/^voluntary_ctxt_switches:/ {print $2}' "$t/status" 2>/dev/null) || continue
    total_ns=$((total_ns + ns)) total_sw=$((total_sw + sw))
    if [[ "${t##*/}" == "$1" || "$name" == QXcbEventQueue ]]; then
      ui_ns=$((ui_ns + ns)) ui_sw=$((ui_sw + sw))
    fi
  done
  echo "$total_ns $total_sw $ui_ns $ui_sw"
}

# drag PID WINDOW: activates the window, types the keys and prints
# "cpu% wake/s ui-cpu% ui-wake/s keys/s".
drag() {
  local before after t0 t1
  # (xdotool may complain of a window manager's property it read too early.)
  xdotool windowactivate --sync "$2" 2>>"$work/xdotool.log"
  sleep 1  # past the activation's own repaints
  before=$(counters "$1") t0=$(now)
  xdotool key --delay 33 "${keys[@]}"
  t1=$(now) after=$(counters "$1")
  perl -e '
    my ($t0, $t1, $n, @c) = @ARGV;
    my @b = @c[0 .. 3]; my @a = @c[4 .. 7]; my $s = $t1 - $t0;
    printf "%.3f %.1f %.3f %.1f %.1f\n", 100 * ($a[0] - $b[0]) / 1e9 / $s, ($a[1] - $b[1]) / $s,
      100 * ($a[2] - $b[2]) / 1e9 / $s, ($a[3] - $b[3]) / $s, $n / $s' \
    "$t0" "$t1" "${#keys[@]}" $before $after  # the counters, one word each
}

ratio() { perl -e "printf '%.2f', $2 > 0 ? $1 / $2 : 0"; }
server_name=$(pactl info | awk -F': ' '$1 == "Server Name" {print $2}')
echo "Drag cost on $server_name: ${#keys[@]} keys a drag, 33 ms apart; twelve channels playing"
printf '%-4s %-22s %-22s %-22s %-22s %-10s %s\n' run "CPU % (lullabrook)" "CPU % (minimal)" \
  "GUI+X CPU % (l / m)" "wake-ups/s (l / m)" "ratio" "keys/s"
for ((run = 1; run <= runs; run++)); do
  read -r m_cpu m_wake m_ui m_uiwake m_rate < <(drag "$floor" "$floor_window")
  read -r l_cpu l_wake l_ui l_uiwake l_rate < <(drag "$app" "$main")
  printf '%-4s %-22s %-22s %-22s %-22s %-10s %s\n' "$run" "$l_cpu" "$m_cpu" "$l_ui / $m_ui" \
    "$l_wake ($l_uiwake) / $m_wake ($m_uiwake)" "$(ratio "$l_cpu" "$m_cpu") ($(ratio "$l_ui" "$m_ui"))" \
    "$l_rate / $m_rate"
done
echo "ratio: the whole program's CPU share over the minimal program's (in brackets: GUI+X threads alone);"
echo "wake-ups in brackets: the GUI and X threads alone."
