#!/usr/bin/env python3
"""Key to ear: the time from a volume key typed into the program through the
display to the change in what the sink plays. Run by bench/key_latency.sh,
which starts the session and the program and gives the focus to a scroll bar
of a channel playing white noise, with one more channel (Light Rain) playing
softly beside it so that the stream stays open while the noise is off.

Usage: key_latency.py SINK RATE CHANGES RECORDER-FRAMES

Keys: End (the channel to 0 dB) and Home (the channel off) in turn, at
random intervals of 300-600 ms (each a first change after a quiet spell),
sent through XTEST on $DISPLAY (libXtst, as xdotool does). A key's time is
taken just before its press is sent.

Recording: parec on the sink's monitor, its output read here as it arrives,
each piece's arrival time kept, in pieces of RECORDER-FRAMES. A server runs
its sink at the smallest latency any stream asks for, a recorder's too
(bench/gain_latency's 20 ms pieces lowered PulseAudio's sink from the
program's 40 ms to 20 ms), so the recorder never asks for less than the
program: on PulseAudio 1000 ms pieces (the report prints the sink's
configured latency as the server states it during the run, which is then
the program's own); on PipeWire pieces of the graph's quantum as the
program's stream alone sets it (its node.latency rounded down to a power of
two), which leaves the quantum as it is and keeps the monitor's pieces in
step with the graph's cycles (pieces longer than a quantum come late by
parts of a cycle).

When is a monitor sample heard? A sink renders its audio ahead of its clock
by at most its latency and hands each piece to its monitor as it renders it
(PulseAudio's null sink), or hands the monitor each quantum of its graph as
the quantum starts to play (PipeWire). So over a stretch of the recording (2 s
either side of each key), arrival time minus sample number / rate is
smallest for the pieces rendered furthest ahead, and sample n is heard at
that smallest offset + n / rate + the sink's configured latency (PipeWire
states 0 for its null sink). This is the model bench/gain_latency checks
against the server's own timing, with clicks of its own: within 0.5 ms on
PulseAudio with 500 ms pieces, within 4 ms on PipeWire with pieces of a
quantum. A server whose clock falls behind real time (a PipeWire graph
that cannot keep up on a loaded machine, playing quanta of silence) moves
the offset within the stretch: a change then seems to come before its key,
and such a run is reported as not measured rather than given a figure.

When is a change heard? Every change is a 10 ms raised-cosine ramp. The
noise's level at 0 dB (the 90th percentile of 50-sample windows) is 30 dB
above the soft rain; a change is heard where a 50-sample window's level
crosses half of the 0 dB level (the ramp's middle, on the way up or down
alike), less half the ramp: the ramp's start, within about a millisecond.
"""

import ctypes
import math
import os
import random
import struct
import subprocess
import sys
import threading
import time

sink, rate, changes, recorder_frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("key_latency: cannot open the display")
keycodes = {name: x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode())) for name in ("End", "Home")}


def press(name):
    """Types one key; returns the monotonic time just before its press."""
    code = keycodes[name]
    at = time.monotonic()
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    x11.XSync(display, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)
    return at


recorder = subprocess.Popen(
    ["parec", "-d", sink + ".monitor", "--format=float32le", "--rate=%d" % rate, "--channels=1", "--raw",
     "--latency=%d" % (4 * recorder_frames)],
    stdout=subprocess.PIPE, bufsize=0)
data = bytearray()
arrivals = []  # (arrival time, arrival time - sample time at the piece's end), in seconds
lock = threading.Lock()


def record():
    fd = recorder.stdout.fileno()
    while True:
        piece = os.read(fd, 1 << 16)
        now = time.monotonic()
        if not piece:
            return
        with lock:
            data.extend(piece)
            arrivals.append((now, now - (len(data) // 4) / rate))


reader = threading.Thread(target=record, daemon=True)
reader.start()
deadline = time.monotonic() + 10
while len(data) < 4 * rate:  # a second recorded: the monitor runs
    if time.monotonic() > deadline:
        sys.exit("key_latency: parec records nothing")
    time.sleep(0.05)

random.seed(11)
keys = []
for k in range(changes):
    time.sleep(random.uniform(0.3, 0.6))
    name = "End" if k % 2 == 0 else "Home"
    keys.append((name, press(name)))
time.sleep(1.0)


def sink_latency_us():
    out = subprocess.run(["pactl", "list", "sinks"], capture_output=True, text=True).stdout
    mine = False
    for line in out.splitlines():
        words = line.split()
        if words[:1] == ["Name:"]:
            mine = words[1] == sink
        if mine and words[:1] == ["Latency:"]:
            return int(words[4])
    return 0


configured_us = sink_latency_us()
recorder.terminate()
recorder.wait()
reader.join(2)
x11.XCloseDisplay(display)

with lock:
    n = len(data) // 4
    x = struct.unpack("<%df" % n, bytes(data[:4 * n]))


def arrival_offset(at):
    """The smallest arrival time - sample time over the pieces that arrived
    within 2 s of at: local, so that a piece the server dropped or a hole it
    filled (a loaded machine's) shifts only the changes near it."""
    near = [o for t, o in arrivals if abs(t - at) <= 2.0]
    return min(near) if near else math.inf


latency_s = configured_us * 1e-6
window = 50
squares = [0.0]
for v in x:
    squares.append(squares[-1] + v * v)


def level(end):
    """RMS of the window of samples [end - window, end)."""
    return math.sqrt(max(squares[end] - squares[end - window], 0.0) / window)


first_key = int((keys[0][1] - arrival_offset(keys[0][1]) - latency_s) * rate)
levels = sorted(level(i) for i in range(max(first_key, window), n, window))
full = levels[int(len(levels) * 0.9)] if levels else 0.0
half = full / 2
ramp_half = 0.005
results = []
problems = []
for name, at in keys:
    a = (at - arrival_offset(at) - latency_s) * rate  # the sample the sink plays at the key
    i = int(a)
    if i < window or i + rate // 2 >= n:
        problems.append("%s at %.3f s outside the recording" % (name, at))
        continue
    rising = name == "End"
    if (level(i) > half) == rising:
        problems.append("%s at sample %d: the level was already past the threshold at the key" % (name, i))
        continue
    limit = i + rate // 2
    while i < limit and (level(i) > half) != rising:
        i += 1
    if i >= limit:
        problems.append("%s at sample %d: no change within 500 ms" % (name, int(a)))
        continue
    heard = (i - window / 2) / rate - ramp_half
    results.append((heard - a / rate) * 1000)

results.sort()
median = results[len(results) // 2] if results else math.nan
print("sink %s: configured latency %.1f ms as the server states it; recorder's pieces %d frames (%.1f ms)"
      % (sink, configured_us / 1000, recorder_frames, recorder_frames * 1000 / rate))
print("key to ear, %d changes: %.1f / %.1f / %.1f ms (min / median / worst)%s"
      % (len(results), results[0] if results else math.nan, median, results[-1] if results else math.nan,
         " - %d not measured" % len(problems) if problems else ""))
for p in problems[:5]:
    print("  " + p)
sys.exit(0 if results and not problems else 1)
