#!/usr/bin/python3
"""The listening measures (scripts/listening_measures.py) on signals whose
answers are known: level spreads and lockstep set by square-wave level
steps, power shares of white noise, events made of copies of one burst or
of different bursts, a loop that repeats inside itself, and envelopes that
move at known rates."""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)
import listening_measures as lm  # noqa: E402

RATE = lm.RATE


def band_noise(seconds, seed, low, high):
    """Gaussian noise with a flat spectrum from low to high Hz, RMS 1,
    periodic over its length."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    spectrum = np.fft.rfft(rng.standard_normal(n))
    freqs = np.fft.rfftfreq(n, 1.0 / RATE)
    spectrum[(freqs < low) | (freqs >= high)] = 0.0
    x = np.fft.irfft(spectrum, n)
    return x / np.sqrt(np.mean(x**2))


def square_gain(seconds, period, db, phase=0.0):
    """A gain that steps between 0 dB and `db` every half period."""
    t = np.arange(int(seconds * RATE)) / RATE
    up = np.floor(2.0 * (t / period + phase)) % 2 == 0
    return np.where(up, 10.0 ** (db / 20.0), 1.0)


class LevelTest(unittest.TestCase):
    def test_steady_noise_has_no_spread_no_lockstep_and_shares_by_bandwidth(self):
        x = band_noise(60, 1, 0.0, RATE / 2)
        m = lm.measure(x, RATE)
        for band in lm.SPREAD_BANDS:
            self.assertLess(m[f"spread_{band}"], 1.5, band)
        self.assertLess(abs(m["lockstep"]), 0.35)
        self.assertAlmostEqual(m["power_low"], 200.0 / (RATE / 2), delta=0.003)
        self.assertAlmostEqual(m["power_high"], (RATE / 2 - 4000.0) / (RATE / 2), delta=0.01)
        self.assertEqual(m["events_per_min"], 0.0)
        self.assertLess(m["repetition"], 0.02)

    def test_level_steps_set_the_spread_and_their_phase_the_lockstep(self):
        # 12 dB steps held for 4 s: the p90-p10 of the 1 s levels is the
        # step; the low and the high band stepping together correlate at 1,
        # in opposition at -1; a band left steady has no spread.
        low = band_noise(80, 2, 50.0, 180.0)
        mid = band_noise(80, 3, 300.0, 900.0)
        high = band_noise(80, 4, 5000.0, 9000.0)
        for phase, sign in ((0.0, 1.0), (0.5, -1.0)):
            with self.subTest(phase=phase):
                x = low * square_gain(80, 8, 12) + mid + high * square_gain(80, 8, 12, phase)
                m = lm.measure(x, RATE)
                self.assertAlmostEqual(m["spread_low"], 12.0, delta=1.0)
                self.assertAlmostEqual(m["spread_high"], 12.0, delta=1.0)
                self.assertLess(m["spread_lowmid"], 1.5)
                self.assertAlmostEqual(m["lockstep"], sign, delta=0.1)

    def test_the_level_of_a_loop_runs_round_its_end(self):
        # One loud second across the join (20 dB up) raises the loop's first
        # and last seconds alike and no other; read as a recording that
        # ends, its last second is the quieter one.
        x = band_noise(20, 5, 50.0, 9000.0)
        x[-RATE // 2:] *= 10.0
        x[: RATE // 2] *= 10.0
        x = lm.prepare(x, RATE)
        levels = lm.one_second_levels(x)["low"]
        self.assertEqual(levels.size, 20)
        loud = levels > np.median(levels) + 10.0
        self.assertEqual(list(np.flatnonzero(loud)), [0, 19])
        self.assertLess(abs(levels[0] - levels[19]), 3.0)
        once = lm.one_second_levels(x, loop=False)["low"]
        self.assertLess(once[-1], levels[19] - 1.0)


def bursts(seconds, times, make, background_seed=10):
    """Quiet steady noise with a 0.3 s burst from make(i) at each time."""
    x = 0.1 * band_noise(seconds, background_seed, 50.0, 10000.0)
    length = int(0.3 * RATE)
    window = np.hanning(length)
    for i, t in enumerate(times):
        start = int(t * RATE)
        x[start:start + length] += window * make(i)[:length]
    return x


class EventTest(unittest.TestCase):
    def test_copies_of_one_burst_are_stereotyped_and_no_landmark(self):
        # One burst, 20 dB above the bed, every 5 s: 12 events a minute,
        # each matching the others, gaps all alike.
        burst = band_noise(1, 20, 1000.0, 3000.0)
        x = bursts(60, np.arange(2.0, 60.0, 5.0), lambda i: burst)
        m = lm.measure(x, RATE)
        self.assertEqual(m["events_per_min"], 12.0)
        self.assertGreater(m["stereotypy"], 0.8)
        self.assertEqual(m["landmarks_per_min"], 0.0)
        self.assertEqual(m["distinctive_per_min"], 0.0)
        self.assertLess(m["gap_cv"], 0.05)
        self.assertGreater(m["loudest_event_db"], 15.0)

    def test_bursts_in_different_bands_are_distinctive_and_loud_ones_landmarks(self):
        # Six bursts, each in its own octave, at random gaps: none matches
        # another. Loud ones are landmarks; at 0.03 of that level only one
        # stands out of the bed, and by less than 9 dB.
        edges = [150, 300, 600, 1200, 2400, 4800, 9600]
        times = [3.0, 9.5, 14.0, 27.0, 33.5, 50.0]
        for gain, landmarks in ((3.0, 6.0), (0.03, 0.0)):
            with self.subTest(gain=gain):
                x = bursts(60, times, lambda i: gain * band_noise(1, 30 + i, edges[i], edges[i + 1]))
                m = lm.measure(x, RATE)
                self.assertEqual(m["events_per_min"], 6.0 if landmarks else 1.0)
                self.assertEqual(m["landmarks_per_min"], landmarks)
                if not landmarks:
                    self.assertLess(m["loudest_event_db"], 9.0)
                    self.assertEqual(m["distinctive_per_min"], 1.0)
                else:
                    self.assertEqual(m["distinctive_per_min"], 6.0)
                    self.assertLess(m["stereotypy"], 0.6)
                    gaps = np.diff(times + [times[0] + 60.0])
                    self.assertAlmostEqual(m["gap_cv"], gaps.std() / gaps.mean(), delta=0.05)

    def test_events_closer_than_a_second_count_once(self):
        burst = band_noise(1, 21, 1000.0, 3000.0)
        x = bursts(60, [10.0, 10.5, 30.0], lambda i: burst)
        self.assertEqual(lm.measure(x, RATE)["events_per_min"], 2.0)


class MotionAndRepetitionTest(unittest.TestCase):
    def test_envelope_motion_lies_in_the_band_of_the_modulation(self):
        t = np.arange(40 * RATE) / RATE
        high = band_noise(40, 40, 5000.0, 10000.0)
        for rate, key, other in ((1.0, "motion_0.5-2Hz", "motion_4-16Hz"), (8.0, "motion_4-16Hz", "motion_0.5-2Hz")):
            with self.subTest(rate=rate):
                x = high * 10.0 ** (6.0 * np.sin(2 * np.pi * rate * t) / 20.0)
                m = lm.measure(x, RATE)
                self.assertGreater(m[key], 0.8)
                self.assertLess(m[other], 0.1)

    def test_a_loop_that_repeats_inside_itself_is_found(self):
        part = band_noise(5, 50, 50.0, 10000.0)
        self.assertGreater(lm.measure(np.tile(part, 6), RATE)["repetition"], 0.95)
        self.assertLess(lm.measure(band_noise(30, 51, 50.0, 10000.0), RATE)["repetition"], 0.03)

    def test_a_folder_without_the_recordings_is_an_error_that_names_the_file(self):
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run([sys.executable, os.path.join(SCRIPTS, "listening_measures.py"), "check", folder],
                                  capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("Nature Waves Light.wav: cannot read as WAV", done.stderr)

    def test_targets_name_what_is_missed(self):
        m = {key: 0.0 for key in lm.COLUMNS}
        m.update(lockstep=0.9, repetition=0.2)
        missed = lm.judge("Nature Waterfall.wav", m)
        self.assertEqual(len(missed), 2)
        self.assertIn("lockstep = 0.9", missed[0])
        self.assertIn("repetition", missed[1])


if __name__ == "__main__":
    unittest.main()
