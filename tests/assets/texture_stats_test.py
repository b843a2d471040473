#!/usr/bin/python3
"""The texture statistics measured on signals whose statistics are known,
the ranges they are judged by, and the realism check's handling of the
list of recordings still being tuned."""

import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import scipy.io.wavfile
import scipy.signal

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)
import texture_stats as ts  # noqa: E402

RATE = ts.RATE


def noise(seconds, seed, colour=0.0):
    """Gaussian noise whose power density falls by `colour` dB per octave."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    spectrum = np.fft.rfft(rng.standard_normal(n))
    freqs = np.maximum(np.fft.rfftfreq(n, 1.0 / RATE), 1.0)
    spectrum *= freqs ** (colour / (20.0 * math.log10(2.0)))
    x = np.fft.irfft(spectrum, n)
    return x / np.sqrt(np.mean(x**2))


def stats(x, rate=RATE):
    return ts.measure(x, rate)["stats"]


class KnownSignalsTest(unittest.TestCase):
    def test_noise_colour_sets_the_slope_and_nothing_else(self):
        # The compressed envelope of a Gaussian band: |z|^2 is exponential,
        # so |z|^0.3 has mean Gamma(1.15) and mean square Gamma(1.3). The
        # low bands are narrower than the envelopes' 200 Hz limit, so they
        # keep their whole fluctuation.
        cv = math.sqrt(math.gamma(1.3) - math.gamma(1.15) ** 2) / math.gamma(1.15)
        for colour in (0.0, -3.0, -6.0):
            with self.subTest(colour=colour):
                s = stats(noise(30, 1, colour))
                self.assertAlmostEqual(s["spectral_slope"], colour, delta=0.1)
                self.assertAlmostEqual(s["env_cv_low"], cv, delta=0.01)
                self.assertAlmostEqual(s["env_kurtosis_mid"], 3.0, delta=0.3)
                self.assertLess(abs(s["corr_near"]), 0.03)
                self.assertEqual(s["event_rate"], 0.0)
                self.assertLess(s["level_spread_1s"], 0.5)

    def test_rate_channels_and_level_do_not_change_the_statistics(self):
        x = noise(20, 2, -3.0) * (1.0 + 0.5 * np.sin(2 * np.pi * 0.5 * np.arange(20 * RATE) / RATE))
        base = stats(0.02 * x)
        # The same sound at 44.1 kHz in two channels, louder, through a
        # 16-bit file.
        spectrum = np.fft.rfft(x)
        wide = np.fft.irfft(np.r_[spectrum, np.zeros(spectrum.size - 1)], 2 * x.size) * 2.0
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "stereo.wav")
            pcm = np.round(0.1 * wide * 32767).astype(np.int16)
            scipy.io.wavfile.write(path, 2 * RATE, np.stack([pcm, pcm], axis=1))
            other = ts.measure_file(path)["stats"]
        for name, value in base.items():
            with self.subTest(statistic=name):
                if value is None:
                    self.assertIsNone(other[name])
                else:
                    self.assertAlmostEqual(other[name], value, delta=0.02 * abs(value) + 0.02)

    def test_a_slow_common_modulation_shows_in_modulation_power_and_correlations(self):
        t = np.arange(30 * RATE) / RATE
        steady = stats(noise(30, 3))
        pulsing = stats(noise(30, 3) * (1.0 + 0.9 * np.sin(2 * np.pi * 3.0 * t)))
        self.assertGreater(pulsing["mod_2-4Hz"], steady["mod_2-4Hz"] + 10.0)
        self.assertGreater(pulsing["mod_2-4Hz"], pulsing["mod_32-128Hz"])
        self.assertGreater(pulsing["corr_far"], 0.5)
        self.assertGreater(pulsing["level_spread_100ms"], 5.0)

    def test_clicks_are_counted_and_placed_in_frequency(self):
        rng = np.random.default_rng(4)
        seconds = 30
        x = 0.05 * noise(seconds, 5, -6.0)
        times = np.sort(rng.choice(np.arange(1, seconds * 10 - 1), size=90, replace=False)) / 10.0
        click = scipy.signal.lfilter(*scipy.signal.butter(2, [3000, 5000], "bandpass", fs=RATE),
                                     np.r_[1.0, np.zeros(200)])
        for t in times:
            start = int(t * RATE)
            x[start : start + click.size] += 2.0 * click / np.abs(click).max()
        s = stats(x)
        self.assertAlmostEqual(s["event_rate"], 90 / seconds, delta=0.1)
        self.assertLess(abs(math.log(s["event_centre"] / 4000.0)), math.log(1.25))
        self.assertGreater(s["env_kurtosis_high"], 6.0)
        self.assertGreater(s["crest_factor"], 20.0)

    def test_swells_give_their_period_shape_and_the_steepness_of_their_foam(self):
        seconds, period = 80, 8.0
        t = np.arange(seconds * RATE) / RATE
        phase = np.mod(t, period)
        # Level in dB: up 20 dB over 1 s, then down 20 dB over 5 s, then
        # calm. The foam (2 kHz and above) builds up to the crest, either
        # within a few milliseconds or over 0.8 s.
        level = np.where(phase < 1.0, 20.0 * phase, np.where(phase < 6.0, 20.0 - 4.0 * (phase - 1.0), 0.0)) - 20.0
        low = scipy.signal.lfilter(*scipy.signal.butter(4, 1000, fs=RATE), noise(seconds, 6))
        high = scipy.signal.lfilter(*scipy.signal.butter(4, 2500, "highpass", fs=RATE), noise(seconds, 7))
        gain = 10 ** (level / 20.0)
        results = {}
        for name, ramp in (("wall", 0.005), ("slope", 0.8)):
            # The foam rises by 40 dB at an even rate in dB, then fades
            # with the swell.
            foam = 10 ** (-2.0 + 2.0 * np.clip((phase - (1.0 - ramp)) / ramp, 0.0, 1.0)) * np.clip(
                (6.0 - phase) / 5.0, 0.0, 1.0)
            results[name] = stats(gain * (low + 0.3 * foam * high))
        s = results["slope"]
        self.assertAlmostEqual(s["swell_period"], period, delta=0.2)
        self.assertLess(s["swell_cv"], 0.05)
        self.assertAlmostEqual(s["rise_time"], 0.8, delta=0.25)
        self.assertAlmostEqual(s["fall_time"], 4.0, delta=0.5)
        self.assertGreater(results["wall"]["high_rise_rate"], 3.0 * s["high_rise_rate"])


class RangeTest(unittest.TestCase):
    def test_ranges_widen_by_their_own_width_or_the_floor(self):
        cases = [
            # statistic, reference values, floor, allowed low, allowed high
            ("env_skew", [1.0, 3.0], 0.0, -1.0, 5.0),
            # Fewer than three references: widened by at least the floor.
            ("env_skew", [1.0, 3.0], 4.0, -3.0, 7.0),
            ("env_skew", [2.0, None], 0.5, 1.5, 2.5),
            ("env_skew", [1.0, 2.0, 3.0], 4.0, -1.0, 5.0),
            ("spectral_centroid", [500.0, 2000.0], 0.0, 125.0, 8000.0),
            ("event_rate", [0.0, 0.04], 0.0, 0.0025, 0.16),
        ]
        for name, values, floor, low, high in cases:
            with self.subTest(statistic=name, values=values, floor=floor):
                got = ts.allowed_range(name, values, floor)
                self.assertAlmostEqual(got[0], low, places=6)
                self.assertAlmostEqual(got[1], high, places=6)
        self.assertIsNone(ts.allowed_range("env_skew", [None], 1.0))

    def test_a_recording_matches_with_two_statistics_out_and_every_band_within_six_db(self):
        refs = {"references": [
            {"kind": "k", "stats": {n: 1.0 for n in ts.STATS}, "third_octaves": {"50": -10.0, "63": -20.0}},
            {"kind": "k", "stats": {n: 2.0 for n in ts.STATS}, "third_octaves": {"50": -14.0, "63": -20.0}},
        ]}
        names = ts.stats_for_kind("k")
        inside = {n: 1.5 for n in names}
        for outside, bands, seconds, matches in (
            ([], {"50": -19.9, "63": -14.1}, 60, True),
            (names[:2], {"50": -12.0, "63": -20.0}, 60, True),
            (names[:3], {"50": -12.0, "63": -20.0}, 60, False),
            ([], {"50": -20.1, "63": -20.0}, 60, False),
            # A missing value: not measured in a short file, absent (and
            # so outside) in a long one.
            (names[:2] + ["event_centre"], {"50": -12.0, "63": -20.0}, 10, True),
            (names[:2] + ["event_centre"], {"50": -12.0, "63": -20.0}, 60, False),
        ):
            with self.subTest(outside=outside, bands=bands, seconds=seconds):
                values = dict(inside)
                for n in outside:
                    values[n] = None if n == "event_centre" else 100.0
                measured = {"seconds": seconds, "stats": values, "third_octaves": bands}
                rows, off = ts.compare(measured, "k", refs)
                self.assertEqual(ts.verdict(rows, off)[0], matches)


class CheckTest(unittest.TestCase):
    """The check over a sound folder: each recording measured against
    references made from the folder's own files, so that they match; then
    one recording replaced by another sound."""

    def test_only_recordings_not_being_tuned_fail_and_bad_files_are_named(self):
        with tempfile.TemporaryDirectory() as folder:
            sounds = os.path.join(folder, "SoundFiles")
            os.makedirs(sounds)
            references = []
            for i, (name, kind) in enumerate(ts.RECORDING_KINDS.items()):
                x = noise(12, 10 + i, -2.0 * i)
                path = os.path.join(sounds, name)
                scipy.io.wavfile.write(path, RATE, (0.1 * x).astype(np.float32))
                references.append(dict(ts.measure_file(path), kind=kind))
            refs_path = os.path.join(folder, "references.json")
            with open(refs_path, "w", encoding="utf-8") as handle:
                json.dump({"references": references}, handle)
            tuning = os.path.join(folder, "tuning.txt")

            def check(listed):
                with open(tuning, "w", encoding="utf-8") as handle:
                    handle.write("# being tuned\n" + "".join(f"{n}\n" for n in listed))
                return subprocess.run(
                    [os.path.join(SCRIPTS, "texture_stats.py"), "check", sounds, "--references", refs_path,
                     "--tuning", tuning], capture_output=True, text=True)

            self.assertEqual(check([]).returncode, 0)
            fire = os.path.join(sounds, "Nature fire.wav")
            t = np.arange(12 * RATE) / RATE
            scipy.io.wavfile.write(fire, RATE, (0.1 * noise(12, 99) * (1 + 0.9 * np.sin(6 * t))).astype(np.float32))
            failed = check([])
            self.assertEqual(failed.returncode, 1)
            self.assertIn("Outside their references: Nature fire.wav", failed.stdout)
            self.assertRegex(failed.stdout, r"mod_2-4Hz +-?[0-9.]+ +-?[0-9.]+ \.\. -?[0-9.]+ .* OUT")
            self.assertEqual(check(["Nature fire.wav"]).returncode, 0)
            self.assertIn("take it off", check(["Nature stream.wav", "Nature fire.wav"]).stdout)
            unknown = check(["Nature fire"])
            self.assertEqual(unknown.returncode, 2)
            self.assertIn("not a nature recording: Nature fire", unknown.stderr)
            with open(fire, "w", encoding="utf-8") as handle:
                handle.write("not a sound")
            broken = check([])
            self.assertEqual(broken.returncode, 2)
            self.assertIn("Nature fire.wav: cannot read as WAV", broken.stderr)


if __name__ == "__main__":
    unittest.main()
