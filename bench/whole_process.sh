#!/usr/bin/env bash
# Whole-process figures of the program, measured side by side with sox in one
# run, on a private virtual display with a window manager and a private sound
# server, once on PulseAudio and once on PipeWire:
#   1. CPU share over 20 s with all twelve channels playing (switched on by
#      clicking the twelve titles), against sox's `play -m` mixing the same
#      twelve recordings into the same server over the same 20 s; and the
#      wake-ups of each (voluntary context switches of all its threads);
#   2. resident memory (VmRSS, VmHWM) beyond the recordings' own PCM bytes;
#   3. CPU share over 20 s of a continuous drag: a volume change every
#      33 ms, keys typed on the last channel's scroll bar (a thumb drag
#      raises one change, on release: held arrow keys are the user's
#      continuous change), twelve channels playing, play -m beside it;
#   4. with nothing playing: the wake-ups of all the program's threads over
#      10 s, and whether it keeps a stream (sink input) on the server;
#   5. the time from starting the program to Light Rain first being heard;
#   6. the time from a gain change to the change in the sink's output, over
#      40 changes, measured by bench/gain_latency (see GainLatency.cpp: the
#      sink monitor's arrival times corrected by the sink's latency, checked
#      against the server's own timing in the same run).
# Input goes through the display (XTEST, xdotool), as a user's does.
#
# Usage: bench/whole_process.sh [--server pulseaudio|pipewire|both] [BUILD-FOLDER]
#   defaults: both, build (the targets lullabrook, lullabrook_assets,
#   lullabrook_close_window and gain_latency built in it)
# Needs what scripts/deps installs: Xvfb, openbox, xprop, xdotool, pulseaudio,
# pipewire, pipewire-pulse, wireplumber, pactl, parec, sox's play with its
# PulseAudio driver (libsox-fmt-pulse), perl. Every process it starts is
# stopped by its process id when it ends.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

server=both
if [[ "${1:-}" == --server ]]; then
  server=${2:?--server needs pulseaudio, pipewire or both}
  shift 2
fi
build=${1:-build}
if [[ "$server" == both ]]; then
  "$here/whole_process.sh" --server pulseaudio "$build"
  "$here/whole_process.sh" --server pipewire "$build"
  exit
fi
case "$server" in
  pulseaudio | pipewire) ;;
  *) echo "no sound server '$server': pulseaudio, pipewire or both" >&2; exit 2 ;;
esac

program="$build/bin/lullabrook"
sounds="$build/bin/SoundFiles"
close_tool="$build/tests/e2e/lullabrook_close_window"
latency_tool="$build/bench/gain_latency"
measure_seconds=20
drag_seconds=20
idle_seconds=10
latency_changes=40
# The monitor's pieces for gain_latency, in ms: at least the latency the
# output asks for (SDL's: 17 ms), or the recorder lowers the sink's latency
# and the output sounds sooner than alone. Its report says when the sink's
# latency is the recorder's, and how far the measure is from the server's
# own timing.
latency_piece_ms=${LATENCY_PIECE_MS:-20}

for tool in "$program" "$close_tool" "$latency_tool"; do
  [[ -x "$tool" ]] || { echo "no $tool (build it first)" >&2; exit 1; }
done
for tool in Xvfb openbox xprop pactl parec xdotool play perl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

# The twelve recordings, in the catalogue's order (the program's channels 0
# to 11): the file names, the second field of channels/catalogue.txt.
mapfile -t files < <(awk -F'|' '!/^[[:space:]]*(#|$)/ {gsub(/^[[:space:]]+|[[:space:]]+$/, "", $2); print $2}' \
  "$here/../channels/catalogue.txt")
((${#files[@]} == 12)) || { echo "channels/catalogue.txt lists ${#files[@]} recordings, not twelve" >&2; exit 1; }
paths=()
for f in "${files[@]}"; do
  [[ -f "$sounds/$f" ]] || { echo "missing recording $sounds/$f" >&2; exit 1; }
  paths+=("$sounds/$f")
done

source "$here/../scripts/lib/session.sh"
session_begin
work=$session_dir
session_display 1024x768x24
session_window_manager
session_sound_server "$server" bench
rate=$session_rate
server_name=$(pactl info | awk -F': ' '$1 == "Server Name" {print $2}')

now() { date +%s.%N; }
inputs_at_least() { (($(session_sink_inputs) >= $1)); }
no_inputs() { (($(session_sink_inputs) == 0)); }

# --- 5. From start to Light Rain heard ------------------------------------
# The recorder runs (0.5 s recorded) before the start, so the sink renders
# in its 10 ms pieces: this is the program's own time to its first sound.
# On a sink left idle between starts the server adds the silence it has
# rendered ahead (up to 2 s on PulseAudio's null sink): bench/first_sound.sh.
parec -d bench.monitor --format=float32le --rate="$rate" --channels=1 --raw --latency-msec=10 >"$work/monitor.raw" &
recorder=$!
session_track $recorder
has_bytes() { (($(stat -c %s "$work/monitor.raw") >= 4 * rate / 2)); }
session_wait_until 10 has_bytes || { echo "parec records nothing" >&2; exit 1; }
start_offset=$(stat -c %s "$work/monitor.raw")
session_start_mixer "$program" "$work/program.log" || exit 1
app=$session_app main=$session_main
heard_after() {
  # First 10 ms window after the start whose RMS is above -80 dBFS (the null
  # sink's monitor is exact zeros while nothing plays), in seconds after
  # the start.
  perl -e '
    my ($file, $offset, $rate) = @ARGV;
    open my $in, "<:raw", $file or die; seek $in, $offset, 0;
    local $/; my @s = unpack "f<*", <$in>;
    my $n = int($rate / 100);
    for (my $i = 0; $i + $n <= @s; $i += $n) {
      my $sum = 0; $sum += $_ * $_ for @s[$i .. $i + $n - 1];
      if (sqrt($sum / $n) > 1e-4) { printf "%.3f\n", $i / $rate; exit 0 }
    }
    exit 1' "$work/monitor.raw" "$start_offset" "$rate"
}
session_wait_until 20 heard_after >/dev/null || { echo "Light Rain was not heard" >&2; exit 1; }
first_heard=$(heard_after)
session_stop $recorder

# The splash goes after 5 s; the titles are clicked when nothing covers them.
session_wait_splash_gone || exit 1
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_bar=$((HEIGHT - 314))
click_title() {
  xdotool mousemove --sync --window "$main" 48 $((menu_bar + 24 * ($1 + 1) + 12)) click 1
  sleep 0.2  # one click at a time, as a user would; nothing waits on it
}

# CPU time: utime + stime of the whole process in clock ticks (/proc/PID/stat,
# dead threads included), and the scheduler's run time of every thread in
# nanoseconds (/proc/PID/task/*/schedstat), which a 10 ms tick cannot show
# finely at shares of about one per cent.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }
hz=$(getconf CLK_TCK)
# Voluntary context switches of a thread: its wake-ups.
switches() { awk '/^voluntary_ctxt_switches:/ {print $2}' "$1/status"; }
all_switches() { local n=0 t; for t in /proc/"$1"/task/*; do n=$((n + $(switches "$t"))); done; echo "$n"; }
# Per thread of the program: "tid name run-ns".
thread_times() { local t; for t in /proc/"$1"/task/*; do echo "${t##*/} $(tr ' ' _ <"$t/comm") $(cut -d' ' -f1 "$t/schedstat")"; done; }
percent() { perl -e "printf '%.3f', 100 * ($1) / ($2)"; }
per_second() { perl -e "printf '%.1f', ($1) / ($2)"; }
quotient() { perl -e "printf '%.2f', ($2) > 0 ? ($1) / ($2) : 0"; }

# sample PREFIX: the CPU and wake-up counters of the program and play -m now.
sample() {
  printf -v "${1}_t" '%s' "$(now)"
  printf -v "${1}_a" '%s' "$(ticks "$app")"
  printf -v "${1}_p" '%s' "$(ticks "$play_pid")"
  printf -v "${1}_an" '%s' "$(run_ns "$app")"
  printf -v "${1}_pn" '%s' "$(run_ns "$play_pid")"
  printf -v "${1}_aw" '%s' "$(all_switches "$app")"
  printf -v "${1}_pw" '%s' "$(all_switches "$play_pid")"
}
# shares FROM TO: sets the window's seconds, and for the program (a) and
# play -m (p) their CPU shares from clock ticks (cpu_a, cpu_p) and from run
# times (cpu_ns_a, cpu_ns_p) and their wake-ups per second (wake_a, wake_p).
shares() {
  local f=$1 t=$2 v start end
  start=${f}_t end=${t}_t
  seconds=$(perl -e "print ${!end} - ${!start}")
  for v in a p; do
    start=${f}_$v end=${t}_$v
    printf -v "cpu_$v" '%s' "$(percent "(${!end} - ${!start}) / $hz" "$seconds")"
    start=${f}_${v}n end=${t}_${v}n
    printf -v "cpu_ns_$v" '%s' "$(percent "(${!end} - ${!start}) / 1e9" "$seconds")"
    start=${f}_${v}w end=${t}_${v}w
    printf -v "wake_$v" '%s' "$(per_second "${!end} - ${!start}" "$seconds")"
  done
}

# --- 1 and 2. All twelve channels, beside play -m --------------------------
for i in 0 1 3 4 5 6 7 8 9 10 11; do click_title "$i"; done
AUDIODRIVER=pulseaudio AUDIODEV=bench play -q -m "${paths[@]}" 2>"$work/play.log" &
play_pid=$!
session_track $play_pid
session_wait_until 10 inputs_at_least 2 || { echo "play -m did not start a stream" >&2; exit 1; }
sleep 1  # past both streams' start-up, into the steady state

thread_times "$app" >"$work/threads0"
sample s0
sleep "$measure_seconds"
sample s1
thread_times "$app" >"$work/threads1"
shares s0 s1
play_cpu=$cpu_p play_cpu_ns=$cpu_ns_p app_cpu=$cpu_a app_cpu_ns=$cpu_ns_a
app_wakeups=$wake_a play_wakeups=$wake_p
kb() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }
rss_kb=$(kb "$app" VmRSS)
hwm_kb=$(kb "$app" VmHWM)
play_rss_kb=$(kb "$play_pid" VmRSS)
# busiest FROM TO: the program's busiest threads between two thread_times
# files, in per cent of a core over the last window.
busiest() {
  awk -v seconds="$seconds" '
    NR == FNR {start[$1] = $3; next}
    {share = ($3 - start[$1]) / 1e9 / seconds * 100; if (share >= 0.01) printf "%s %.2f\n", $2, share}' \
    "$1" "$2" | sort -k2 -nr | head -n4 | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2}'
}
busiest_playing=$(busiest "$work/threads0" "$work/threads1")
# The recordings' own PCM bytes: the sizes of their data chunks.
pcm_bytes=$(perl -e '
  my $total = 0;
  for my $f (@ARGV) {
    open my $in, "<:raw", $f or die "$f: $!"; read $in, my $h, 12;
    while (read($in, my $c, 8) == 8) {
      my ($id, $size) = unpack "a4 V", $c;
      if ($id eq "data") { $total += $size; last }
      seek $in, $size + ($size & 1), 1;
    }
  }
  print $total' "${paths[@]}")
mb() { perl -e "printf '%.1f', $1 / 1048576"; }

# --- 3. A continuous drag: a change every 33 ms ------------------------------
# The last title clicked gave its scroll bar the focus (channel 11, at the
# default step -13). Right arrows take it to 0, then it goes down to -19
# and back up again, one step a key, never to -20 (which would stop it).
keys=()
for ((i = 0; i < 13; i++)); do keys+=(Right); done
while ((${#keys[@]} * 33 < drag_seconds * 1000)); do
  for ((i = 0; i < 19; i++)); do keys+=(Left); done
  for ((i = 0; i < 19; i++)); do keys+=(Right); done
done
thread_times "$app" >"$work/threads2"
sample d0
xdotool key --delay 33 "${keys[@]}"
sample d1
thread_times "$app" >"$work/threads3"
shares d0 d1
busiest_drag=$(busiest "$work/threads2" "$work/threads3")
drag_rate=$(per_second "${#keys[@]}" "$seconds")
drag_cpu=$cpu_a drag_cpu_ns=$cpu_ns_a drag_play_cpu_ns=$cpu_ns_p drag_wakeups=$wake_a
session_stop $play_pid

# --- 4. Nothing playing ----------------------------------------------------
for i in $(seq 0 11); do click_title "$i"; done
session_wait_until 15 no_inputs || true
sleep 3  # let the program settle after its last stream closed
declare -A before
for task in /proc/"$app"/task/*; do before[${task##*/}]=$(switches "$task"); done
sleep "$idle_seconds"
idle_inputs=$(session_sink_inputs)
wakeups=0
detail=""
for task in /proc/"$app"/task/*; do
  tid=${task##*/}
  n=$(($(switches "$task") - ${before[$tid]:-0}))
  wakeups=$((wakeups + n))
  ((n == 0)) || detail+=" $(cat "$task/comm")=$n"
done

# The program ends on its window's close request, as for a user.
"$close_tool" "$main"
session_wait_until 10 test ! -d "/proc/$app" || true
session_stop $app

# --- 6. Gain change to the sink's output -----------------------------------
latency_report=$("$latency_tool" "$latency_changes" "$latency_piece_ms" 2>&1) || latency_report="gain_latency failed: $latency_report"

cat <<EOF

Whole-process figures on $server_name (recordings from $sounds, $rate Hz mono null sink)
                                               lullabrook     play -m
CPU share, 12 channels, ${measure_seconds} s (% of a core)     $(printf '%-14s %s' "$app_cpu" "$play_cpu")
  the same from the threads' run times (%)     $(printf '%-14s %s' "$app_cpu_ns" "$play_cpu_ns")
  ratio lullabrook / play -m (run times)       $(quotient "$app_cpu_ns" "$play_cpu_ns")  (goal: at most 0.1)
  the program's busiest threads (%)            $busiest_playing
  wake-ups per second, all threads             $(printf '%-14s %s' "$app_wakeups" "$play_wakeups")
VmRSS / VmHWM with 12 playing (MB)             $(printf '%-14s %s' "$(mb $((rss_kb * 1024))) / $(mb $((hwm_kb * 1024)))" "$(mb $((play_rss_kb * 1024)))")
  recordings' PCM bytes (MB)                   $(mb "$pcm_bytes")
  VmRSS beyond the PCM bytes (MB)              $(mb $((rss_kb * 1024 - pcm_bytes)))  (goal: at most 60)
  VmHWM beyond the PCM bytes (MB)              $(mb $((hwm_kb * 1024 - pcm_bytes)))
Continuous drag, ${#keys[@]} changes in $(printf '%.1f' "$seconds") s ($drag_rate/s), 12 playing
  CPU share (% of a core, run times)           $(printf '%-14s %s' "$drag_cpu_ns" "$drag_play_cpu_ns")  (goal: at most 0.5)
  CPU share (% of a core, clock ticks)         $drag_cpu
  the program's busiest threads (%)            $busiest_drag
  wake-ups per second, all threads             $drag_wakeups
Nothing playing, ${idle_seconds} s: thread wake-ups          $wakeups${detail:+  (}${detail# }${detail:+)}  (goal: none)
  sink inputs while nothing plays              $idle_inputs
Light Rain first heard after start (s)         $first_heard  (goal: at most 0.5)
Gain change to the sink's output (bench/gain_latency, the sound layer alone):
$(sed 's/^/  /' <<<"$latency_report")
EOF
