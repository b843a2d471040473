#!/usr/bin/env bash
# Whole-process figures of the program, measured side by side with sox in one
# run, on a private virtual display and a private sound server:
#   1. CPU share over 20 s with all twelve channels playing (switched on by
#      clicking the twelve titles), against sox's `play -m` mixing the same
#      twelve recordings into the same server over the same 20 s;
#   2. resident memory (VmRSS, VmHWM) beyond the recordings' own PCM bytes;
#   3. with nothing playing: the wake-ups of all the program's threads over
#      10 s, and whether it keeps a stream (sink input) on the server;
#   4. the time from starting the program to Light Rain first being heard.
#
# Usage: bench/whole_process.sh [BUILD-FOLDER]    (default: build)
# Needs: Xvfb, pulseaudio, pactl, parec, xdotool, sox's play with its
# PulseAudio driver (libsox-fmt-pulse), perl. Every process it starts is
# stopped by its process id when it ends.
set -euo pipefail

build=${1:-build}
program="$build/bin/lullabrook"
sounds="$build/bin/SoundFiles"
close_tool="$build/tests/e2e/lullabrook_close_window"
measure_seconds=20
idle_seconds=10
rate=22050

[[ -x "$program" ]] || { echo "no program at $program (build the target lullabrook)" >&2; exit 1; }
for tool in Xvfb pulseaudio pactl parec xdotool play perl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

files=("Nature Waves Light.wav" "Nature Waves Heavy.wav" "Nature Rain Light.wav" "Nature rain heavy.wav"
       "Nature stream.wav" "Nature Waterfall.wav" "Nature fire.wav" "Nature blizzard.wav"
       "Nature Hurricane.wav" "Noise White.wav" "Noise Pink.wav" "Noise Brown.wav")
paths=()
for f in "${files[@]}"; do
  [[ -f "$sounds/$f" ]] || { echo "missing recording $sounds/$f" >&2; exit 1; }
  paths+=("$sounds/$f")
done

work=$(mktemp -d)
pids=()
cleanup() {
  # Newest first: the clients before the servers they use.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
# wait_until SECONDS COMMAND...: polls the command every 50 ms until it
# succeeds; fails at the deadline.
wait_until() {
  local deadline
  deadline=$(perl -e "print time + $1")
  shift
  until "$@"; do
    (($(date +%s) < deadline)) || return 1
    sleep 0.05
  done
}

# --- Private X display --------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
display_ready() { [[ "$(tail -c1 "$work/display" 2>/dev/null | od -An -c | tr -d ' ')" == '\n' ]]; }
wait_until 15 display_ready || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# --- Private sound server with a 22050 Hz mono null sink -----------------
mkdir -m 700 "$work/runtime" "$work/home"
socket="$work/pulse.sock"
XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --log-target=stderr --log-level=error \
  --load="module-null-sink sink_name=bench rate=$rate channels=1" \
  --load="module-native-protocol-unix socket=$socket auth-anonymous=1" 2>"$work/pulse.log" &
pids+=($!)
export PULSE_SERVER="unix:$socket"
export XDG_RUNTIME_DIR="$work/runtime"
wait_until 15 pactl info >/dev/null 2>&1 || { echo "pulseaudio did not start" >&2; exit 1; }
sink_inputs() { pactl list short sink-inputs | wc -l; }
inputs_at_least() { (($(sink_inputs) >= $1)); }
no_inputs() { (($(sink_inputs) == 0)); }

# --- 4. From start to Light Rain heard ------------------------------------
parec -d bench.monitor --format=float32le --rate=$rate --channels=1 --raw --latency-msec=10 >"$work/monitor.raw" &
pids+=($!)
has_bytes() { (($(stat -c %s "$work/monitor.raw") >= 4 * rate / 2)); }
wait_until 10 has_bytes || { echo "parec records nothing" >&2; exit 1; }
start_offset=$(stat -c %s "$work/monitor.raw")
start_time=$(now)
"$program" 2>"$work/program.log" &
app=$!
pids+=($app)

main=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app" --name '^lullabrook\.example$' | head -n1)
[[ -n "$main" ]] || { echo "the mixer window did not appear" >&2; exit 1; }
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
wait_until 20 heard_after >/dev/null || { echo "Light Rain was not heard" >&2; exit 1; }
first_heard=$(heard_after)

# The splash goes after 5 s; the titles are clicked when nothing covers them.
splash_gone() { (($(xdotool search --onlyvisible --pid "$app" | wc -l) == 1)); }
wait_until 30 splash_gone || { echo "the splash did not go" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$main")"
menu_bar=$((HEIGHT - 314))
click_title() {
  xdotool mousemove --sync --window "$main" 48 $((menu_bar + 24 * ($1 + 1) + 12)) click 1
  sleep 0.2  # one click at a time, as a user would; nothing waits on it
}

# --- 1 and 2. All twelve channels, beside play -m --------------------------
for i in 0 1 3 4 5 6 7 8 9 10 11; do click_title "$i"; done
AUDIODRIVER=pulseaudio AUDIODEV=bench play -q -m "${paths[@]}" 2>"$work/play.log" &
play_pid=$!
pids+=($play_pid)
wait_until 10 inputs_at_least 2 || { echo "play -m did not start a stream" >&2; exit 1; }
sleep 1  # past both streams' start-up, into the steady state

# CPU time: utime + stime of the whole process in clock ticks (/proc/PID/stat,
# dead threads included), and the scheduler's run time of every thread in
# nanoseconds (/proc/PID/task/*/schedstat), which a 10 ms tick cannot show
# finely at shares of about one per cent.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }
hz=$(getconf CLK_TCK)
# Context switches (voluntary and not) of every thread: its wake-ups.
switches() { awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}' "$1/status"; }
all_switches() { local n=0 t; for t in /proc/"$1"/task/*; do n=$((n + $(switches "$t"))); done; echo "$n"; }
# Per thread of the program: "tid name run-ns".
thread_times() { local t; for t in /proc/"$1"/task/*; do echo "${t##*/} $(tr ' ' _ <"$t/comm") $(cut -d' ' -f1 "$t/schedstat")"; done; }
thread_times "$app" >"$work/threads0"
t0=$(now); a0=$(ticks "$app"); p0=$(ticks "$play_pid"); an0=$(run_ns "$app"); pn0=$(run_ns "$play_pid")
aw0=$(all_switches "$app"); pw0=$(all_switches "$play_pid")
sleep "$measure_seconds"
t1=$(now); a1=$(ticks "$app"); p1=$(ticks "$play_pid"); an1=$(run_ns "$app"); pn1=$(run_ns "$play_pid")
aw1=$(all_switches "$app"); pw1=$(all_switches "$play_pid")
thread_times "$app" >"$work/threads1"
kb() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }
rss_kb=$(kb "$app" VmRSS)
hwm_kb=$(kb "$app" VmHWM)
play_rss_kb=$(kb "$play_pid" VmRSS)
kill "$play_pid"
wait "$play_pid" 2>/dev/null || true

app_cpu=$(perl -e "printf '%.2f', 100 * ($a1 - $a0) / $hz / ($t1 - $t0)")
play_cpu=$(perl -e "printf '%.2f', 100 * ($p1 - $p0) / $hz / ($t1 - $t0)")
ratio=$(perl -e "printf '%.2f', $play_cpu > 0 ? $app_cpu / $play_cpu : 0")
app_cpu_ns=$(perl -e "printf '%.2f', 100 * ($an1 - $an0) / 1e9 / ($t1 - $t0)")
play_cpu_ns=$(perl -e "printf '%.2f', 100 * ($pn1 - $pn0) / 1e9 / ($t1 - $t0)")
ratio_ns=$(perl -e "printf '%.2f', $play_cpu_ns > 0 ? $app_cpu_ns / $play_cpu_ns : 0")
app_wakeups=$(perl -e "printf '%.1f', ($aw1 - $aw0) / ($t1 - $t0)")
play_wakeups=$(perl -e "printf '%.1f', ($pw1 - $pw0) / ($t1 - $t0)")
# The program's busiest threads over the window, in per cent of a core.
busiest=$(awk -v seconds="$(perl -e "print $t1 - $t0")" '
  NR == FNR {start[$1] = $3; next}
  {share = ($3 - start[$1]) / 1e9 / seconds * 100; if (share >= 0.01) printf "%s %.2f\n", $2, share}' \
  "$work/threads0" "$work/threads1" | sort -k2 -nr | head -n4 | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2}')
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

# --- 3. Nothing playing ----------------------------------------------------
for i in $(seq 0 11); do click_title "$i"; done
wait_until 15 no_inputs || true
sleep 3  # let the program settle after its last stream closed
declare -A before
for task in /proc/"$app"/task/*; do before[${task##*/}]=$(switches "$task"); done
sleep "$idle_seconds"
idle_inputs=$(sink_inputs)
wakeups=0
detail=""
for task in /proc/"$app"/task/*; do
  tid=${task##*/}
  n=$(($(switches "$task") - ${before[$tid]:-0}))
  wakeups=$((wakeups + n))
  ((n == 0)) || detail+=" $(cat "$task/comm")=$n"
done

# The program ends on its window's close request, as for a user.
if [[ -x "$close_tool" ]]; then
  "$close_tool" "$main"
  wait_until 10 test ! -d "/proc/$app" || true
fi

cat <<EOF

Whole-process figures (recordings from $sounds, $rate Hz mono null sink)
                                               lullabrook     play -m
CPU share, 12 channels, ${measure_seconds} s (% of a core)     $(printf '%-14s %s' "$app_cpu" "$play_cpu")
  ratio lullabrook / play -m                   $ratio  (goal: at most 0.5)
  the same from the threads' run times (%)     $(printf '%-14s %s' "$app_cpu_ns" "$play_cpu_ns")
  ratio from the run times                     $ratio_ns
  the program's busiest threads (%)            $busiest
  wake-ups per second, all threads             $(printf '%-14s %s' "$app_wakeups" "$play_wakeups")
VmRSS / VmHWM with 12 playing (MB)             $(mb $((rss_kb * 1024))) / $(mb $((hwm_kb * 1024)))    $(mb $((play_rss_kb * 1024)))
  recordings' PCM bytes (MB)                   $(mb "$pcm_bytes")
  VmRSS beyond the PCM bytes (MB)              $(mb $((rss_kb * 1024 - pcm_bytes)))  (goal: at most 60)
  VmHWM beyond the PCM bytes (MB)              $(mb $((hwm_kb * 1024 - pcm_bytes)))
Nothing playing, ${idle_seconds} s: thread wake-ups          $wakeups${detail:+  (}${detail# }${detail:+)}  (goal: no audio wake-ups)
  sink inputs while nothing plays              $idle_inputs
Light Rain first heard after start (s)         $first_heard  (goal: at most 0.5)
EOF
