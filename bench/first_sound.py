#!/usr/bin/env python3
"""One series of starts of a player on the sound server PULSE_SERVER names.

Usage: first_sound.py SINK RATE RECORDER STARTS GAP-SECONDS PLAYER...

For each start it prints one line: the start's number, when the player's
playback stream (sink input) appeared on the server, when the sink played
its first sample above -80 dBFS, seen on the sink's monitor (both in ms
after the start, on the monotonic clock), how many of the player's streams
the server saw removed before that (a stream the player gave up and
replaced; with no recorder, within WAIT_SECONDS),
and how far ahead of the present the sink had rendered when the player
started (the sink's reported latency, in ms: PulseAudio's null sink renders
that much silence ahead while nothing asks it for less, and a new stream can
take back at most the latency it asks for itself).

RECORDER says how the sink's monitor is recorded (parec):
  running    one recorder for the whole series, in 10 ms pieces, running
             before the first start: the sink is kept at the recorder's
             10 ms, as bench/whole_process.sh measures;
  idle       one recorder for the whole series in 2 s pieces, which asks
             nothing of the sink: it renders as it does with nothing
             attached (2 s ahead while no stream asks for less);
  on-stream  a recorder for each start in 2 s pieces, attached once the
             player's stream has appeared, so that a sink with
             module-suspend-on-idle is suspended before the start;
  none       no recorder: only the streams' appearance and replacements
             (the first sound column is '-').
The first sound is placed on the sink's own timeline (see Recorder); '<='
before it says the recorder's very first sample was loud: the sound began
before the recorder could see it.
A player still running after its first sound (or after WAIT_SECONDS) is
stopped with SIGTERM; the next start waits until its stream has gone, then
GAP-SECONDS and 0 to 2 s more (pseudo-random, the same in every run), so
that the starts fall at different points of an idle sink's 2 s cycle.
"""

import array
import os
import random
import signal
import subprocess
import sys
import threading
import time

now = time.monotonic
SOUND_THRESHOLD = 1e-4  # -80 dBFS: the null sink's monitor is exact zeros in silence
# Longest wait for the first sound: an idle null sink renders 2 s ahead,
# and its monitor hands that over late by as much again.
WAIT_SECONDS = 8.0
# The recorder's pieces in each mode (see the usage).
PIECE_MS = {"running": 10, "idle": 2000, "on-stream": 2000, "none": None}


class Events:
    """The server's sink-input events (pactl subscribe), with arrival times."""

    def __init__(self):
        self.lines = []
        self.process = subprocess.Popen(["pactl", "subscribe"], stdout=subprocess.PIPE, text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            if "sink-input" in line:
                self.lines.append((now(), line.strip()))

    def first(self, kind, since):
        return next((t for t, line in self.lines[since:] if f"'{kind}' on sink-input" in line), None)

    def count(self, kind, since, before):
        return sum(1 for t, line in self.lines[since:] if f"'{kind}' on sink-input" in line and t < before)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Recorder:
    """parec on the sink's monitor, in pieces of piece_ms.

    Each sample is placed on the sink's own timeline, where a device would
    play it: the first sample the recorder gets is the one the sink renders
    next, for the moment the sink has rendered up to (now + its reported
    latency, asked just before the recorder attaches), and the samples
    follow one another without gaps while the recorder is attached (the
    monitor takes back what the sink rewinds before it hands it over).
    Arrival times would not do: an idle null sink renders up to 2 s at once,
    and the monitor holds back as much as the sink may rewind.
    """

    def __init__(self, sink, rate, piece_ms):
        self.rate = rate
        asked = now()
        ahead = sink_ahead_ms(sink) / 1000
        self.anchor = (asked + now()) / 2 + ahead
        self.process = subprocess.Popen(
            ["parec", "-d", sink + ".monitor", "--format=float32le", f"--rate={rate}", "--channels=1", "--raw",
             f"--latency-msec={piece_ms}"], stdout=subprocess.PIPE)
        self.samples = 0
        self.first_data = None
        self.first_sound = None  # on the sink's timeline
        self.sounding_from_first = False  # the first sound is the recorder's first sample: it began earlier
        self.listen_from = None
        self._rest = b""
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            data = os.read(fd, 65536)
            if not data:
                return
            if self.first_data is None:
                self.first_data = now()
            data = self._rest + data
            whole = len(data) // 4 * 4
            self._rest = data[whole:]
            chunk = array.array("f", data[:whole])
            if self.listen_from is not None and self.first_sound is None:
                for i, x in enumerate(chunk):
                    at = self.anchor + (self.samples + i) / self.rate
                    if abs(x) > SOUND_THRESHOLD and at >= self.listen_from:
                        self.first_sound = at
                        self.sounding_from_first = self.samples + i == 0
                        break
            self.samples += len(chunk)

    def listen(self, since):
        self.first_sound = None
        self.sounding_from_first = False
        self.listen_from = since

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait()


def sink_ahead_ms(sink):
    out = subprocess.run(["pactl", "list", "sinks"], capture_output=True, text=True).stdout
    mine = False
    for line in out.splitlines():
        words = line.split()
        if words[:1] == ["Name:"]:
            mine = words[1] == sink
        elif mine and words[:1] == ["Latency:"]:
            return int(words[1]) / 1000
    return float("nan")


def sink_inputs():
    out = subprocess.run(["pactl", "list", "short", "sink-inputs"], capture_output=True, text=True).stdout
    return len(out.splitlines())


def ms(t, t0):
    return "-" if t is None else "%.0f" % ((t - t0) * 1000)


def main():
    sink, rate, recorder_mode, starts, gap = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(
        sys.argv[5])
    player = sys.argv[6:]
    if recorder_mode not in PIECE_MS or not player:
        sys.exit(__doc__)
    piece_ms = PIECE_MS[recorder_mode]
    spread = random.Random(15)
    events = Events()
    time.sleep(0.3)  # pactl subscribe is listening
    throughout = None
    if recorder_mode in ("running", "idle"):
        throughout = Recorder(sink, rate, piece_ms)
        while throughout.first_data is None or now() < throughout.first_data + 0.5:
            time.sleep(0.01)
    for start in range(1, starts + 1):
        ahead = sink_ahead_ms(sink)
        mark = len(events.lines)
        recorder = throughout
        t0 = now()
        if recorder:
            recorder.listen(t0)
        process = subprocess.Popen(player, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        appeared = None
        while now() < t0 + WAIT_SECONDS:
            if appeared is None:
                appeared = events.first("new", mark)
                if appeared is not None and recorder_mode == "on-stream":
                    recorder = Recorder(sink, rate, piece_ms)
                    recorder.listen(t0)
            if appeared is not None and recorder and recorder.first_sound:
                break
            time.sleep(0.002)
        heard = recorder.first_sound if recorder else None
        # A player that gives up its stream does so within the wait.
        replaced = events.count("remove", mark, heard or now())
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        process.wait()
        while sink_inputs() > 0:
            time.sleep(0.05)
        first = "<=" if recorder and recorder.sounding_from_first else ""
        if recorder and recorder is not throughout:
            recorder.stop()
        print("%d %s %s%s %d %.0f" % (start, ms(appeared, t0), first, ms(heard, t0), replaced, ahead), flush=True)
        time.sleep(gap + spread.uniform(0.0, 2.0))
    if throughout:
        throughout.stop()
    events.stop()


if __name__ == "__main__":
    main()
