# A private desktop session for scripts that run the program: a virtual
# display (Xvfb), optionally a window manager (Openbox), and a sound server
# (PulseAudio, or PipeWire with its session manager and pulse server) with a
# null sink. Everything lives in one temporary folder, reaches nothing of
# the user's session, and is stopped by its process id when the script
# ends. Sourced, not run:
#
#   source scripts/lib/session.sh
#   session_begin                       # the folder, and the clean-up at exit
#   session_display 1024x768x24         # exports DISPLAY
#   session_window_manager              # Openbox, once it manages the screen
#   session_sound_server pipewire sink  # exports PULSE_SERVER; the sink is the default
#   program & session_track $!          # stopped at the end, before the servers
#
# It uses the configuration that the tests' own servers use:
# tests/support/pipewire (PipeWire) and tests/support/openbox (Openbox).

session_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
session_dir=""
session_pids=()
# The server's processes, in the order they started (the one that answers
# the clients last), for session_sound_server_stop.
session_sound_pids=()

# session_begin: makes the session's folder ($session_dir) and stops
# everything the session started when the script exits.
session_begin() {
  session_dir=$(mktemp -d -t lullabrook-session-XXXXXX)
  mkdir -m 700 "$session_dir/runtime" "$session_dir/home"
  trap session_end EXIT
}

# session_end: every process the session tracks, newest first (the clients
# before the servers they use), each by its id; then the folder goes.
session_end() {
  local i
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    kill "${session_pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    wait "${session_pids[i]}" 2>/dev/null || true
  done
  session_pids=()
  [[ -n "$session_dir" ]] && rm -rf "$session_dir"
}

# session_track PID...: stopped by session_end.
session_track() {
  session_pids+=("$@")
}

# session_stop PID...: stops tracked processes now, by their ids, and waits
# for them; they are no longer the session's to stop (their ids may be
# reused).
session_stop() {
  local pid kept=()
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for pid in "${session_pids[@]}"; do
    [[ " $* " == *" $pid "* ]] || kept+=("$pid")
  done
  session_pids=("${kept[@]}")
}

# session_wait_until SECONDS COMMAND...: polls the command every 50 ms until
# it succeeds; fails at the deadline.
session_wait_until() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    (($(date +%s) < deadline)) || return 1
    sleep 0.05
  done
}

# session_start_mixer PROGRAM LOG: starts the program on the session's
# display, tracked so that the session stops it, with its standard error in
# LOG, and waits until its mixer window is on the screen; sets session_app
# (the program's id) and session_main (the mixer's window).
session_start_mixer() {
  "$1" 2>"$2" &
  session_app=$!
  session_track $session_app
  session_main=$(timeout 30 xdotool search --sync --onlyvisible --pid "$session_app" \
    --name '^lullabrook\.example$' | head -n1)
  [[ -n "$session_main" ]] || { echo "the mixer window did not appear" >&2; return 1; }
}

# session_wait_splash_gone: waits until the program of session_start_mixer
# shows its mixer alone (the splash goes after 5 s).
_session_splash_gone() { (($(xdotool search --onlyvisible --pid "$session_app" 2>/dev/null | wc -l) == 1)); }
session_wait_splash_gone() {
  session_wait_until 30 _session_splash_gone || { echo "the splash did not go" >&2; return 1; }
}

# session_display [WIDTHxHEIGHTxDEPTH]: a private Xvfb on a display number it
# picks itself (-displayfd); exports DISPLAY and QT_QPA_PLATFORM.
session_display() {
  local screen=${1:-1024x768x24} file="$session_dir/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$file" 2>"$session_dir/xvfb.log" &
  session_track $!
  _session_display_ready() { [[ -s "$file" ]] && [[ "$(tail -c1 "$file" | od -An -c | tr -d ' ')" == '\n' ]]; }
  session_wait_until 15 _session_display_ready || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$file")"
  export QT_QPA_PLATFORM=xcb
}

# session_window_manager: Openbox on the session's display, with a home of
# its own; returns once it manages the screen (it names its check window on
# the root window).
session_window_manager() {
  local home="$session_dir/openbox"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    openbox --sm-disable --config-file "$session_root/tests/support/openbox/rc.xml" 2>"$session_dir/openbox.log" &
  session_track $!
  _session_managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  session_wait_until 15 _session_managed || { echo "openbox does not manage $DISPLAY" >&2; return 1; }
}

# session_sound_server pulseaudio|pipewire [SINK [RATE]]: a private server
# with a mono null sink (default: "session" at the mix format's rate,
# channels/mix_format.txt) as its default
# output; exports PULSE_SERVER (and, for PipeWire, PIPEWIRE_RUNTIME_DIR for
# PipeWire's own clients) and session_sink. Clients that follow XDG_RUNTIME_DIR
# find the private one: it is exported too.
session_sound_server() {
  local kind=$1
  session_sink=${2:-session}
  session_rate=${3:-$(awk -F'|' '$1 ~ /^ *rate *$/ { gsub(/ /, "", $2); print $2 }' \
    "$(dirname "${BASH_SOURCE[0]}")/../../channels/mix_format.txt")}
  session_sound_kind=$kind
  export XDG_RUNTIME_DIR="$session_dir/runtime"
  export PULSE_SERVER="unix:$session_dir/runtime/pulse/native"
  mkdir -p -m 700 "$session_dir/runtime/pulse"
  _session_sound_start || return 1
}

# Starts the server of session_sound_kind and waits until its sink is the
# default output.
_session_sound_start() {
  local runtime="$session_dir/runtime" server_env
  server_env=(XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse" HOME="$session_dir/home"
    XDG_CONFIG_HOME="$session_dir/home/.config" XDG_STATE_HOME="$session_dir/home/.local/state"
    XDG_DATA_HOME="$session_dir/home/.local/share" DBUS_SESSION_BUS_ADDRESS="unix:path=$session_dir/no-bus")
  local sink_arguments=(sink_name="$session_sink" rate="$session_rate" channels=1 format=float32le)
  rm -f "$runtime/pulse/native"
  session_sound_pids=()
  case "$session_sound_kind" in
    pulseaudio)
      # No configuration files (-n), never idle out; anonymous access is
      # safe on a socket in a folder of mode 0700.
      env "${server_env[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --log-target=stderr --log-level=error --load="module-null-sink ${sink_arguments[*]}" \
        --load="module-native-protocol-unix socket=$runtime/pulse/native auth-anonymous=1" \
        2>>"$session_dir/pulseaudio.log" &
      session_sound_pids+=($!)
      ;;
    pipewire)
      # PipeWire reads only the folder PIPEWIRE_CONFIG_DIR names: the shared
      # configuration, and the graph's clock at the sink's rate beside it.
      local config="$session_dir/pipewire"
      rm -rf "$config" "$runtime/pipewire-0" "$runtime/pipewire-0.lock"
      cp -r "$session_root/tests/support/pipewire" "$config"
      mkdir -p "$config/pipewire.conf.d"
      printf 'context.properties = {\n    default.clock.rate = %s\n    default.clock.allowed-rates = [ %s ]\n}\n' \
        "$session_rate" "$session_rate" >"$config/pipewire.conf.d/clock.conf"
      server_env+=(PIPEWIRE_CONFIG_DIR="$config" PIPEWIRE_RUNTIME_DIR="$runtime" PIPEWIRE_REMOTE=pipewire-0
        WIREPLUMBER_CONFIG_DIR="$config/wireplumber")
      env "${server_env[@]}" pipewire 2>>"$session_dir/pipewire.log" &
      session_sound_pids+=($!)
      # The session manager and the pulse server connect once, at their start.
      session_wait_until 15 test -S "$runtime/pipewire-0" || { echo "pipewire did not start" >&2; return 1; }
      env "${server_env[@]}" wireplumber 2>>"$session_dir/wireplumber.log" &
      session_sound_pids+=($!)
      env "${server_env[@]}" pipewire-pulse 2>>"$session_dir/pipewire-pulse.log" &
      session_sound_pids+=($!)
      export PIPEWIRE_RUNTIME_DIR="$runtime" PIPEWIRE_REMOTE=pipewire-0
      ;;
    *)
      echo "no sound server '$session_sound_kind': pulseaudio or pipewire" >&2
      return 1
      ;;
  esac
  session_track "${session_sound_pids[@]}"
  session_wait_until 15 pactl info >/dev/null 2>&1 || { echo "$session_sound_kind does not answer" >&2; return 1; }
  if [[ "$session_sound_kind" == pipewire ]]; then
    pactl load-module module-null-sink "${sink_arguments[@]}" >/dev/null ||
      { echo "no null sink on pipewire" >&2; return 1; }
  fi
  _session_default_sink() { [[ "$(pactl get-default-sink 2>/dev/null)" == "$session_sink" ]]; }
  session_wait_until 15 _session_default_sink || { echo "$session_sink is not the default output" >&2; return 1; }
}

# session_sound_server_stop: stops the sound server's processes by their
# ids, the one that answers the clients first; session_sound_server_restart
# starts it again on the same socket.
session_sound_server_stop() {
  local i reversed=()
  for ((i = ${#session_sound_pids[@]} - 1; i >= 0; i--)); do
    reversed+=("${session_sound_pids[i]}")
  done
  session_stop "${reversed[@]}"
  session_sound_pids=()
}
session_sound_server_restart() {
  session_sound_server_stop
  _session_sound_start
}

# session_sink_inputs: the number of playback streams on the server.
session_sink_inputs() {
  pactl list short sink-inputs | wc -l
}

# session_sink_latency_us: the sink's configured latency in microseconds, as
# the server reports it ("Latency: X usec, configured Y usec").
session_sink_latency_us() {
  pactl list sinks | awk -v sink="$session_sink" '
    $1 == "Name:" {mine = ($2 == sink)}
    mine && $1 == "Latency:" {print $5; exit}'
}
