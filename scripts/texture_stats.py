#!/usr/bin/python3
"""Measures how a sound texture sounds: the statistics that listeners use to
judge whether a texture is real (cochlear-band envelope moments, envelope
modulation power, correlations between band envelopes; McDermott and
Simoncelli, 2011), plus the spectrum, levels, transients and, for waves, the
swell. Compares them with the statistics of real recordings of the same
kind stored in assets/realism/references.json.

  scripts/texture_stats.py measure FILE.wav [...] [--json]
  scripts/texture_stats.py compare FILE.wav --kind KIND [--json]
  scripts/texture_stats.py compare "build/bin/SoundFiles/Nature fire.wav"
  scripts/texture_stats.py check SOUND_DIR

`compare` finds the kind from the program's file name where it can. `check`
compares the nine nature recordings and exits 1 when one that is not listed
in assets/realism/tuning.txt falls outside its references.

Every file is first mixed to mono and resampled to 22050 Hz (exactly, in the
frequency domain), then limited to the analysis band of the filter bank
(50 Hz to 10 kHz, half-cosine edges) and scaled to unit RMS, so that no
statistic depends on the file's level, rate or channel count.
"""

import argparse
import json
import math
import os
import sys

import numpy as np
import scipy.fft as sfft
import scipy.io.wavfile
import scipy.ndimage
import scipy.signal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from mix_format import MIX_RATE  # noqa: E402

RATE = MIX_RATE
ENV_RATE = 400.0  # Hz, rate of the band envelopes
LOW_HZ, HIGH_HZ = 50.0, 10000.0
BAND_COUNT = 30
COMPRESSION = 0.3
# Band groups by centre frequency: low below 400 Hz, mid 400 Hz to 2 kHz,
# high from 2 kHz.
GROUP_EDGES = {"low": (0.0, 400.0), "mid": (400.0, 2000.0), "high": (2000.0, 1e9)}
# Octave bands of envelope modulation, centre frequencies in Hz.
MOD_CENTRES = [0.5, 1, 2, 4, 8, 16, 32, 64, 128]
# Third-octave bands, base 2, 50 Hz to 8 kHz (the 10 kHz band would reach
# past the format's 11025 Hz limit).
THIRD_OCTAVE_CENTRES = [1000.0 * 2.0 ** (n / 3.0) for n in range(-13, 10)]
THIRD_OCTAVE_NAMES = ["50", "63", "80", "100", "125", "160", "200", "250", "315", "400", "500", "630", "800",
                      "1000", "1250", "1600", "2000", "2500", "3150", "4000", "5000", "6300", "8000"]

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
REFERENCES = os.path.join(REPO, "assets", "realism", "references.json")
TUNING = os.path.join(REPO, "assets", "realism", "tuning.txt")
CATALOGUE = os.path.join(REPO, "channels", "catalogue.txt")


def read_catalogue(path=CATALOGUE):
    """The program's recordings in channel order, as (key, file name,
    caption), from the list the build reads too. Raises ValueError naming the
    file and the line when a line does not hold the three fields."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.split("|")]
            if len(fields) != 3:
                raise ValueError(f"{path}:{number}: {len(fields)} fields where a key, a file name and a caption belong")
            entries.append(tuple(fields))
    return entries


# The kind of real recording each nature recording is measured against, by
# its key in the catalogue.
KINDS_BY_KEY = {
    "LightWaves": "waves",
    "HeavyWaves": "waves",
    "LightRain": "light rain",
    "HeavyRain": "heavy rain",
    "Stream": "stream",
    "Waterfall": "waterfall",
    "Fire": "fire",
    "Blizzard": "blizzard",
    "Hurricane": "hurricane",
}
# The same by the recordings' file names, in channel order.
RECORDING_KINDS = {name: KINDS_BY_KEY[key] for key, name, _ in read_catalogue() if key in KINDS_BY_KEY}
if len(RECORDING_KINDS) != len(KINDS_BY_KEY):
    raise ValueError(f"{CATALOGUE}: not every nature recording of {', '.join(KINDS_BY_KEY)} is listed")


# ---------------------------------------------------------------------------
# Reading and preparing a file.


def read_wav(path):
    """Returns (samples as float64 mono in [-1, 1], rate). Raises ValueError
    naming the file and the cause when the file cannot be read."""
    try:
        rate, data = scipy.io.wavfile.read(path)
    except (OSError, ValueError) as error:
        raise ValueError(f"{path}: cannot read as WAV: {error}") from error
    if data.dtype == np.uint8:
        data = (data.astype(np.float64) - 128.0) / 128.0
    elif data.dtype.kind == "i":
        data = data.astype(np.float64) / float(-np.iinfo(data.dtype).min)
    else:
        data = data.astype(np.float64)
    if data.ndim == 2:
        data = data.mean(axis=1)
    if data.size < rate:
        raise ValueError(f"{path}: shorter than one second ({data.size} samples at {rate} Hz)")
    return data, int(rate)


def resample(x, rate):
    """Resamples to RATE by truncating or padding the spectrum: exact for a
    loop, and with nothing between the band edge and the new Nyquist
    frequency attenuated."""
    if rate == RATE:
        return x
    n_out = int(round(x.size * RATE / rate))
    spectrum = sfft.rfft(x)
    out = np.zeros(n_out // 2 + 1, dtype=complex)
    keep = min(out.size, spectrum.size)
    out[:keep] = spectrum[:keep]
    return sfft.irfft(out, n_out) * (n_out / x.size)


def erb_number(f):
    return 21.4 * np.log10(1.0 + 0.00437 * np.asarray(f, dtype=float))


def erb_frequency(e):
    return (10.0 ** (np.asarray(e, dtype=float) / 21.4) - 1.0) / 0.00437


def band_centres():
    return erb_frequency(np.linspace(erb_number(LOW_HZ), erb_number(HIGH_HZ), BAND_COUNT))


def filter_bank(freqs):
    """Half-cosine filters equally spaced in ERB number: filter k spans the
    centres of its neighbours, so that the squared responses of all filters
    sum to one from the first centre (50 Hz) to the last (10 kHz)."""
    e = erb_number(freqs)
    centres = np.linspace(erb_number(LOW_HZ), erb_number(HIGH_HZ), BAND_COUNT)
    step = centres[1] - centres[0]
    bank = np.zeros((BAND_COUNT, freqs.size))
    for k, centre in enumerate(centres):
        inside = np.abs(e - centre) < step
        bank[k, inside] = np.cos(0.5 * math.pi * (e[inside] - centre) / step)
    return bank


# ---------------------------------------------------------------------------
# The measurement.


class Analysis:
    """Everything measured about one file: the band envelopes and the
    signal of the analysis band, from which each statistic is taken."""

    def __init__(self, samples, rate):
        x = resample(samples - samples.mean(), rate)
        self.n = x.size
        self.seconds = self.n / RATE
        spectrum = sfft.rfft(x, workers=-1)
        freqs = np.arange(spectrum.size) * RATE / self.n
        bank = filter_bank(freqs)
        weight = np.sqrt((bank**2).sum(axis=0))
        spectrum = spectrum * weight
        power = np.abs(spectrum) ** 2
        total = power.sum()
        if not total > 0.0:
            raise ValueError("silent in the analysis band (50 Hz to 10 kHz)")
        # Unit RMS: the time signal and its spectrum scaled alike.
        scale = math.sqrt(self.n * self.n / (2.0 * total))
        spectrum *= scale
        self.freqs = freqs
        self.power = np.abs(spectrum) ** 2
        self.signal = sfft.irfft(spectrum, self.n, workers=-1)
        self.centres = band_centres()
        self.env_len = int(round(self.n * ENV_RATE / RATE))
        self.env_rate = self.env_len / self.seconds
        self.envelopes, self.powers = self._envelopes(spectrum, bank)
        self.groups = {
            name: np.where((self.centres >= lo) & (self.centres < hi))[0] for name, (lo, hi) in GROUP_EDGES.items()
        }

    def _envelopes(self, spectrum, bank):
        """Per band, the Hilbert envelope compressed by ^0.3, low-passed
        (flat to 150 Hz, a half-cosine down to nothing at 200 Hz: a gentle
        edge, so that a loud click does not ring through the quiet around
        it) and sampled at 400 Hz; and the uncompressed power envelope,
        averaged over each 2.5 ms. Each band's analytic signal is formed at
        a reduced rate, shifted down to start at 0 Hz (which leaves its
        magnitude alone)."""
        count = self.env_len
        cut = int(math.floor(0.5 * ENV_RATE * self.seconds))  # 200 Hz in bins
        cut = min(cut, (count - 1) // 2)
        bins = np.arange(cut + 1) / self.seconds
        taper = np.where(bins <= 150.0, 1.0, 0.5 + 0.5 * np.cos(math.pi * (bins - 150.0) / 50.0))
        compressed = np.zeros((BAND_COUNT, count))
        powers = np.zeros((BAND_COUNT, count))
        for k in range(BAND_COUNT):
            bins = np.nonzero(bank[k])[0]
            lo, hi = bins[0], bins[-1] + 1
            width = hi - lo
            size = sfft.next_fast_len(max(count, 2 * width + 16))
            baseband = np.zeros(size, dtype=complex)
            baseband[:width] = 2.0 * spectrum[lo:hi] * bank[k, lo:hi]
            analytic = sfft.ifft(baseband, workers=-1) * (size / self.n)
            magnitude = np.abs(analytic)
            f = sfft.fft(magnitude**COMPRESSION, workers=-1)
            g = np.zeros(count, dtype=complex)
            g[: cut + 1] = f[: cut + 1] * taper
            g[count - cut :] = f[size - cut :] * taper[1:][::-1]
            compressed[k] = sfft.ifft(g, workers=-1).real * (count / size)
            starts = np.round(np.arange(count) * size / count).astype(int)
            sums = np.add.reduceat(magnitude**2, starts)
            powers[k] = sums / np.diff(np.r_[starts, size])
        return np.maximum(compressed, 0.0), np.maximum(powers, 1e-30)

    # --- Band envelopes -------------------------------------------------------

    def envelope_moments(self):
        """Per band: mean, coefficient of variation, skewness and kurtosis
        (a Gaussian's is 3) of the compressed envelope."""
        e = self.envelopes
        mean = e.mean(axis=1)
        centred = e - mean[:, None]
        var = (centred**2).mean(axis=1)
        std = np.sqrt(var)
        safe = np.maximum(std, 1e-12)
        return {
            "mean": mean,
            "cv": std / np.maximum(mean, 1e-12),
            "skew": (centred**3).mean(axis=1) / safe**3,
            "kurtosis": (centred**4).mean(axis=1) / safe**4,
        }

    def modulation_power(self):
        """Per band and octave of modulation (0.5 to 128 Hz): the share of
        the compressed envelope's variance in that octave."""
        e = self.envelopes - self.envelopes.mean(axis=1, keepdims=True)
        spectrum = np.abs(sfft.rfft(e, axis=1, workers=-1)) ** 2
        spectrum[:, 0] = 0.0
        if self.env_len % 2 == 0:
            spectrum[:, -1] *= 0.5
        freqs = np.arange(spectrum.shape[1]) / self.seconds
        total = np.maximum(spectrum[:, 1:].sum(axis=1), 1e-30)
        shares = np.zeros((BAND_COUNT, len(MOD_CENTRES)))
        for j, fc in enumerate(MOD_CENTRES):
            inside = (freqs >= fc / math.sqrt(2.0)) & (freqs < fc * math.sqrt(2.0))
            shares[:, j] = spectrum[:, inside].sum(axis=1) / total
        return shares

    def correlations(self):
        return np.corrcoef(self.envelopes)

    # --- Spectrum -------------------------------------------------------------

    def third_octaves(self):
        """Power in each third-octave band relative to the total power of
        the analysis band, dB."""
        total = self.power.sum()
        levels = []
        for fc in THIRD_OCTAVE_CENTRES:
            inside = (self.freqs >= fc * 2 ** (-1 / 6)) & (self.freqs < fc * 2 ** (1 / 6))
            levels.append(10.0 * math.log10(max(self.power[inside].sum() / total, 1e-20)))
        return levels

    def spectral_slope(self):
        """Least-squares slope of the power density averaged in each
        third-octave band (50 Hz to 8 kHz) against log2 of frequency, dB per
        octave: white noise 0, pink -3."""
        density = []
        for fc in THIRD_OCTAVE_CENTRES:
            inside = (self.freqs >= fc * 2 ** (-1 / 6)) & (self.freqs < fc * 2 ** (1 / 6))
            density.append(10.0 * math.log10(max(self.power[inside].mean(), 1e-30)))
        return float(np.polyfit(np.log2(THIRD_OCTAVE_CENTRES), density, 1)[0])

    def spectral_centroid(self):
        return float((self.freqs * self.power).sum() / self.power.sum())

    # --- Levels ---------------------------------------------------------------

    def window_levels(self, seconds):
        size = int(round(seconds * RATE))
        count = self.n // size
        frames = self.signal[: count * size].reshape(count, size)
        return 10.0 * np.log10(np.maximum((frames**2).mean(axis=1), 1e-12)), frames

    def level_spread(self, seconds):
        """Standard deviation of the levels of consecutive windows, dB."""
        levels, _ = self.window_levels(seconds)
        return float(levels.std()) if levels.size >= 5 else None

    def crest_factor(self):
        """Median over 1 s windows of each window's peak over its own RMS,
        dB: impulsiveness, independent of the file's length and of slow
        changes of level."""
        _, frames = self.window_levels(1.0)
        rms = np.sqrt(np.maximum((frames**2).mean(axis=1), 1e-24))
        return float(np.median(20.0 * np.log10(np.abs(frames).max(axis=1) / rms)))

    # --- Transient events -----------------------------------------------------

    def events(self):
        """Onsets in the high group (bands centred at 2 kHz and above): the
        group's power envelope (400 Hz; each band's power divided by its own
        median first, so that every band counts alike and the chance
        fluctuation of one strong narrow band does not pass for an event)
        rising to 6 dB or more above its running median over 1 s; another onset only after the level has
        fallen back below that line and at least 50 ms later. Returns the
        onset rate per second and the spectral centre of the events, Hz: the
        centroid of the band powers at each event's peak in excess of each
        band's median power, averaged over the events."""
        high = self.groups["high"]
        median = np.median(self.powers, axis=1)
        level = 10.0 * np.log10((self.powers[high] / median[high, None]).mean(axis=0))
        window = int(round(self.env_rate)) | 1
        baseline = scipy.ndimage.median_filter(level, size=window, mode="wrap")
        above = level >= baseline + 6.0
        refractory = int(round(0.05 * self.env_rate))
        peaks = []
        i, last = 0, -refractory
        while i < level.size:
            if above[i] and (i == 0 or not above[i - 1]) and i - last >= refractory:
                j = i
                while j < level.size and above[j]:
                    j += 1
                peaks.append(i + int(np.argmax(level[i:j])))
                last = i
                i = j
            else:
                i += 1
        rate = len(peaks) / self.seconds
        if not peaks:
            return rate, None
        excess = np.maximum(self.powers[:, peaks] - median[:, None], 0.0).mean(axis=1)
        centre = float((self.centres * excess).sum() / excess.sum()) if excess.sum() > 0 else None
        return rate, centre

    # --- Swell ----------------------------------------------------------------

    def _smoothed_level(self, bands, smooth):
        level = 10.0 * np.log10(self.powers[bands].sum(axis=0))
        size = max(3, int(round(smooth * self.env_rate)))
        kernel = np.hanning(size)
        kernel /= kernel.sum()
        return scipy.ndimage.convolve1d(level, kernel, mode="wrap")

    def _steepest_high_rise(self, high, peak):
        span = int(round(0.1 * self.env_rate))
        lo = max(0, peak - int(3.0 * self.env_rate))
        hi = min(high.size, peak + int(1.0 * self.env_rate))
        if hi - lo <= span:
            return None
        stretch = high[lo:hi]
        return float((stretch[span:] - stretch[:-span]).max() / 0.1)

    def slow_level(self, bands=None, smooth=0.5):
        """Level of the given bands (all by default), dB, smoothed by a Hann
        window of `smooth` seconds and sampled at 10 Hz."""
        bands = np.arange(BAND_COUNT) if bands is None else bands
        smoothed = self._smoothed_level(bands, smooth)
        step = int(round(self.env_rate / 10.0))
        return smoothed[::step], self.env_rate / step

    def swell(self):
        """The breakers: the swell period (lag, 3 to 30 s, of the largest
        peak of the autocorrelation of the slow level), the coefficient of
        variation of the intervals between breaker peaks (peaks of the slow
        level at least 3 dB prominent and 2 s apart), the median rise and
        fall times of the level (10 % to 90 % of each breaker's depth in dB,
        from the trough before it and to the trough after it), and the
        high group's rise rate: per breaker, the largest rise of the high
        group's level (smoothed over 50 ms) within any 0.1 s from 3 s before
        the breaker's peak to 1 s after it, dB/s, median over the breakers
        (foam that builds over half a second rises at tens of dB/s; a wall
        at hundreds). None where the file is too short (20 s) or holds too few
        breakers (3 peaks for the intervals, 2 for the shapes)."""
        result = {"swell_period": None, "swell_cv": None, "rise_time": None, "fall_time": None,
                  "high_rise_rate": None, "breakers_per_minute": None}
        if self.seconds < 20.0:
            return result
        slow, rate = self.slow_level()
        high = self._smoothed_level(self.groups["high"], 0.05)
        centred = slow - slow.mean()
        ac = sfft.irfft(np.abs(sfft.rfft(centred, 2 * slow.size)) ** 2)[: slow.size]
        ac /= max(ac[0], 1e-30)
        lo, hi = int(3.0 * rate), int(min(30.0, self.seconds / 2.0) * rate)
        if hi > lo + 1:
            # The first peak at least half as high as the highest: the
            # highest alone may be a multiple of the period.
            tops, _ = scipy.signal.find_peaks(ac[lo:hi])
            tops = [t for t in tops if ac[lo + t] > 0.0]
            if tops:
                best = max(ac[lo + t] for t in tops)
                first = next(t for t in tops if ac[lo + t] >= 0.5 * best)
                result["swell_period"] = (lo + first) / rate
        peaks, _ = scipy.signal.find_peaks(slow, prominence=3.0, distance=int(2.0 * rate))
        result["breakers_per_minute"] = 60.0 * len(peaks) / self.seconds
        if len(peaks) >= 3:
            gaps = np.diff(peaks) / rate
            result["swell_cv"] = float(gaps.std() / gaps.mean())
        rises, falls, rates = [], [], []
        bounds = [0] + [int(a + np.argmin(slow[a:b])) for a, b in zip(peaks[:-1], peaks[1:])] + [slow.size - 1]
        for p, before, after in zip(peaks, bounds[:-1], bounds[1:]):
            rise = _transition_time(slow[before : p + 1], rate)
            fall = _transition_time(slow[p : after + 1][::-1], rate)
            if rise is not None:
                rises.append(rise)
            if fall is not None:
                falls.append(fall)
            steepest = self._steepest_high_rise(high, int(round(p * self.env_rate / rate)))
            if steepest is not None:
                rates.append(steepest)
        if len(rises) >= 2:
            result["rise_time"] = float(np.median(rises))
        if len(falls) >= 2:
            result["fall_time"] = float(np.median(falls))
        if len(rates) >= 2:
            result["high_rise_rate"] = float(np.median(rates))
        return result


def _transition_time(rising, rate):
    """Time from the last sample at or below 10 % of the depth of a rising
    stretch (trough at its lowest point, peak at its end) to the first
    sample at or above 90 %, s."""
    if rising.size < 2:
        return None
    start = int(np.argmin(rising))
    trough, peak = rising[start], rising[-1]
    depth = peak - trough
    if depth <= 0:
        return None
    stretch = rising[start:]
    low = np.nonzero(stretch <= trough + 0.1 * depth)[0][-1]
    high = low + np.nonzero(stretch[low:] >= trough + 0.9 * depth)[0][0]
    return (high - low) / rate


# ---------------------------------------------------------------------------
# The named statistics.

# name: (unit, scale, description). On the "log" scale ranges are taken
# over the logarithm of the value: widened by their ratio rather than their
# difference.
STATS = {
    "env_cv_low": ("", "log", "compressed-envelope std / mean, bands below 400 Hz"),
    "env_cv_mid": ("", "log", "compressed-envelope std / mean, 400 Hz to 2 kHz"),
    "env_cv_high": ("", "log", "compressed-envelope std / mean, 2 kHz and above"),
    "env_skew": ("", "lin", "compressed-envelope skewness, mean over bands"),
    "env_kurtosis_low": ("", "log", "compressed-envelope kurtosis, bands below 400 Hz"),
    "env_kurtosis_mid": ("", "log", "compressed-envelope kurtosis, 400 Hz to 2 kHz"),
    "env_kurtosis_high": ("", "log", "compressed-envelope kurtosis, 2 kHz and above"),
    "mod_0.5-1Hz": ("dB", "lin", "share of envelope variance at 0.35-1.4 Hz, mean over bands"),
    "mod_2-4Hz": ("dB", "lin", "share of envelope variance at 1.4-5.7 Hz, mean over bands"),
    "mod_8-16Hz": ("dB", "lin", "share of envelope variance at 5.7-23 Hz, mean over bands"),
    "mod_32-128Hz": ("dB", "lin", "share of envelope variance at 23-181 Hz, mean over bands"),
    "corr_adjacent": ("", "lin", "envelope correlation of neighbouring bands, mean"),
    "corr_near": ("", "lin", "envelope correlation of bands 2-4 apart, mean"),
    "corr_far": ("", "lin", "envelope correlation of bands 8 or more apart, mean"),
    "spectral_slope": ("dB/oct", "lin", "fit of third-octave power density, 50 Hz-8 kHz"),
    "spectral_centroid": ("Hz", "log", "power-weighted mean frequency, 50 Hz-10 kHz"),
    "crest_factor": ("dB", "lin", "median over 1 s windows of peak / RMS"),
    "level_spread_100ms": ("dB", "log", "std of 100 ms window levels"),
    "level_spread_1s": ("dB", "log", "std of 1 s window levels"),
    "event_rate": ("/s", "log", "high-band onsets 6 dB over the running median"),
    "event_centre": ("Hz", "log", "spectral centre of the onsets' excess power"),
    "swell_period": ("s", "log", "first strong autocorrelation peak of the slow level, 3-30 s"),
    "swell_cv": ("", "log", "variation of the intervals between breaker peaks"),
    "rise_time": ("s", "log", "breaker level rise, 10-90 % in dB, median"),
    "fall_time": ("s", "log", "breaker level fall, 90-10 % in dB, median"),
    "high_rise_rate": ("dB/s", "log", "steepest 0.1 s rise of the 2-10 kHz level, median"),
}
WAVE_STATS = ("swell_period", "swell_cv", "rise_time", "fall_time", "high_rise_rate")
# Event rates are compared on the log scale; a file with no event counts as
# this rate.
MIN_EVENT_RATE = 0.01
# Seconds from which a file is long enough for every statistic (the swell
# needs 20 s; the slowest modulations and the 1 s level spread need 10 s).
LONG_ENOUGH = 20.0


def stats_for_kind(kind):
    return [name for name in STATS if kind == "waves" or name not in WAVE_STATS]


def measure(samples, rate):
    """All statistics of one recording: the named scalars, the third-octave
    levels and the per-band details."""
    a = Analysis(samples, rate)
    moments = a.envelope_moments()
    mod = a.modulation_power()
    corr = a.correlations()
    named = {}
    for group in ("low", "mid", "high"):
        named[f"env_cv_{group}"] = float(moments["cv"][a.groups[group]].mean())
    named["env_skew"] = float(moments["skew"].mean())
    for group in ("low", "mid", "high"):
        named[f"env_kurtosis_{group}"] = float(moments["kurtosis"][a.groups[group]].mean())
    mean_mod = mod.mean(axis=0)
    long_enough = a.seconds >= 10.0
    for name, columns in (("mod_0.5-1Hz", [0, 1]), ("mod_2-4Hz", [2, 3]), ("mod_8-16Hz", [4, 5]),
                          ("mod_32-128Hz", [6, 7, 8])):
        share = mean_mod[columns].sum()
        named[name] = 10.0 * math.log10(max(share, 1e-12)) if (long_enough or columns[0] > 1) else None

    def diagonal_mean(offsets):
        return float(np.mean([np.diagonal(corr, d).mean() for d in offsets]))

    named["corr_adjacent"] = diagonal_mean([1])
    named["corr_near"] = diagonal_mean([2, 3, 4])
    named["corr_far"] = diagonal_mean(range(8, BAND_COUNT))
    named["spectral_slope"] = a.spectral_slope()
    named["spectral_centroid"] = a.spectral_centroid()
    named["crest_factor"] = a.crest_factor()
    named["level_spread_100ms"] = a.level_spread(0.1)
    named["level_spread_1s"] = a.level_spread(1.0) if a.seconds >= 10.0 else None
    named["event_rate"], named["event_centre"] = a.events()
    swell = a.swell()
    for name in WAVE_STATS:
        named[name] = swell[name]
    return {
        "seconds": round(a.seconds, 3),
        "stats": {k: _round(v) for k, v in named.items()},
        "third_octaves": {name: round(v, 2) for name, v in zip(THIRD_OCTAVE_NAMES, a.third_octaves())},
        "details": {
            "band_centres_hz": [round(float(f), 1) for f in a.centres],
            "env_mean": [_round(v) for v in moments["mean"]],
            "env_cv": [_round(v) for v in moments["cv"]],
            "env_skew": [_round(v) for v in moments["skew"]],
            "env_kurtosis": [_round(v) for v in moments["kurtosis"]],
            "mod_centres_hz": MOD_CENTRES,
            "mod_share_db": [[_round(10.0 * math.log10(max(v, 1e-12))) for v in row] for row in mod],
            "breakers_per_minute": _round(swell["breakers_per_minute"]),
        },
    }


def measure_file(path):
    samples, rate = read_wav(path)
    try:
        return measure(samples, rate)
    except ValueError as error:
        raise ValueError(f"{path}: {error}") from error


def _round(value, digits=4):
    if value is None:
        return None
    value = float(value)
    if value == 0.0 or not math.isfinite(value):
        return value
    return round(value, max(0, digits - 1 - int(math.floor(math.log10(abs(value))))))


# ---------------------------------------------------------------------------
# Ranges.


def _scaled(name, value):
    if value is None:
        return None
    if STATS[name][1] == "log":
        if name == "event_rate":
            value = max(value, MIN_EVENT_RATE)
        return math.log(max(value, 1e-12))
    return value


def _unscaled(name, value):
    return math.exp(value) if STATS[name][1] == "log" else value


def typical_widths(references):
    """Per statistic, the median over the kinds with at least
    ENOUGH_REFERENCES references of the width of their references' range (on the
    statistic's scale): how far apart real recordings of one kind
    typically lie."""
    kinds = {}
    for r in references["references"]:
        kinds.setdefault(r["kind"], []).append(r)
    widths = {}
    for name in STATS:
        spans = []
        for refs in kinds.values():
            values = [_scaled(name, r["stats"].get(name)) for r in refs if r["stats"].get(name) is not None]
            if len(values) >= ENOUGH_REFERENCES:
                spans.append(max(values) - min(values))
        widths[name] = float(np.median(spans)) if spans else 0.0
    return widths


# A kind with this many references is judged by their own range alone.
ENOUGH_REFERENCES = 3


def _bounds(name, values, floor):
    scaled = [_scaled(name, v) for v in values]
    lo, hi = min(scaled), max(scaled)
    widen = hi - lo if len(values) >= ENOUGH_REFERENCES else max(hi - lo, floor)
    return lo - widen, hi + widen


def allowed_range(name, values, floor):
    """The range a statistic of one kind may take: [min, max] of its
    references' values, widened on each side by the range's own width (on
    the log scale, by its own ratio). Where fewer than three references
    have the statistic, their range says little about how far real
    recordings of the kind spread, and it is widened by at least `floor`,
    the typical width of a kind (see typical_widths). Returns (low, high, reference min, reference
    max), or None when no reference has the statistic."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    lo, hi = _bounds(name, values, floor)
    return _unscaled(name, lo), _unscaled(name, hi), min(values), max(values)


BAND_TOLERANCE_DB = 6.0


def band_distance(value, values):
    """How far a third-octave level lies outside the span of the
    references' levels in that band, dB (0 inside it)."""
    return max(0.0, min(values) - value, value - max(values))


def compare(measured, kind, references):
    """Compares one recording's statistics with its kind's references.
    Returns (rows, bands): rows of (name, value, low, high, ref_min,
    ref_max, inside), inside being None where the file is too short for the
    statistic or no reference has it, and the third-octave bands further than 6 dB from the
    span of the references, as (centre, value, ref_min, ref_max)."""
    refs = [r for r in references["references"] if r["kind"] == kind]
    if not refs:
        raise ValueError(f"no reference of kind '{kind}'")
    floors = typical_widths(references)
    rows = []
    for name in stats_for_kind(kind):
        values = [r["stats"].get(name) for r in refs]
        span = allowed_range(name, values, floors[name])
        value = measured["stats"].get(name)
        if span is None:
            rows.append((name, value, None, None, None, None, None))
            continue
        low, high, rmin, rmax = span
        if value is None:
            # Too short to measure, or (from 20 s, long enough for every
            # statistic) without what the statistic measures: no onsets,
            # no breakers.
            inside = None if measured["seconds"] < LONG_ENOUGH else False
        else:
            # Judged on the statistic's own scale, where a value equal to a
            # reference's lies exactly on it.
            lo_s, hi_s = _bounds(name, [v for v in values if v is not None], floors[name])
            inside = lo_s <= _scaled(name, value) <= hi_s
        rows.append((name, value, low, high, rmin, rmax, inside))
    bands = []
    for centre, value in measured["third_octaves"].items():
        values = [r["third_octaves"][centre] for r in refs]
        if band_distance(value, values) > BAND_TOLERANCE_DB:
            bands.append((centre, value, min(values), max(values)))
    return rows, bands


MAX_OUTSIDE = 2


def verdict(rows, bands):
    outside = [r for r in rows if r[6] is False]
    return len(outside) <= MAX_OUTSIDE and not bands, outside


def _fmt(value):
    if value is None:
        return "-"
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.3g}" if abs(value) < 1 else f"{value:.2f}"


def format_comparison(title, kind, rows, bands, count):
    ok, outside = verdict(rows, bands)
    lines = [f"{title}  (kind: {kind}, {count} reference{'s' if count != 1 else ''})"]
    lines.append(f"  {'statistic':<20} {'value':>9} {'allowed range':>19} {'references':>19}  ")
    for name, value, low, high, rmin, rmax, inside in rows:
        unit = STATS[name][0]
        if low is None:
            mark, allowed, ref = "no ref", "-", "-"
        elif inside is None:
            mark, allowed, ref = "short", f"{_fmt(low)} .. {_fmt(high)}", f"{_fmt(rmin)} .. {_fmt(rmax)}"
        else:
            mark = "ok" if inside else "OUT"
            allowed = f"{_fmt(low)} .. {_fmt(high)}"
            ref = f"{_fmt(rmin)} .. {_fmt(rmax)}"
        lines.append(f"  {name:<20} {_fmt(value):>9} {allowed:>19} {ref:>19}  {mark:<4} {unit}")
    for centre, value, rmin, rmax in bands:
        lines.append(f"  third octave {centre:>5} Hz: {value:.1f} dB, references {rmin:.1f} .. {rmax:.1f} dB")
    lines.append(
        f"  => {len(outside)} statistic{'s' if len(outside) != 1 else ''} outside (at most {MAX_OUTSIDE}), "
        f"{len(bands)} band{'s' if len(bands) != 1 else ''} more than {BAND_TOLERANCE_DB:.0f} dB off: "
        f"{'MATCHES' if ok else 'does not match'}")
    return "\n".join(lines)


def format_stats(title, measured):
    lines = [f"{title}  ({measured['seconds']:.1f} s)"]
    for name, value in measured["stats"].items():
        lines.append(f"  {name:<20} {_fmt(value):>9} {STATS[name][0]:<7} {STATS[name][2]}")
    levels = " ".join(f"{v:.0f}" for v in measured["third_octaves"].values())
    lines.append(f"  third octaves 50 Hz..8 kHz, dB re total: {levels}")
    return "\n".join(lines)


def load_references(path=REFERENCES):
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def read_tuning(path=TUNING):
    """The recordings still being tuned: one file name a line; '#' starts a
    comment."""
    if not os.path.exists(path):
        return set()
    names = set()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#", 1)[0].strip()
            if line:
                names.add(line)
    return names


def kind_of(path):
    return RECORDING_KINDS.get(os.path.basename(path))


# ---------------------------------------------------------------------------
# Command line.


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p_measure = sub.add_parser("measure", help="print the statistics of WAV files")
    p_measure.add_argument("files", nargs="+")
    p_measure.add_argument("--json", action="store_true")
    p_compare = sub.add_parser("compare", help="compare WAV files with the references of their kind")
    p_compare.add_argument("files", nargs="+")
    p_compare.add_argument("--kind", help="kind of reference; default: from the program's file name")
    p_compare.add_argument("--references", default=REFERENCES)
    p_compare.add_argument("--json", action="store_true")
    p_check = sub.add_parser("check", help="compare the nine nature recordings of a sound folder")
    p_check.add_argument("folder")
    p_check.add_argument("--references", default=REFERENCES)
    p_check.add_argument("--tuning", default=TUNING)
    args = parser.parse_args(argv)
    try:
        if args.command == "measure":
            results = {path: measure_file(path) for path in args.files}
            if args.json:
                json.dump(results, sys.stdout, indent=1)
                print()
            else:
                print("\n\n".join(format_stats(path, m) for path, m in results.items()))
            return 0
        references = load_references(args.references)
        if args.command == "compare":
            return _compare_command(args, references)
        return _check_command(args, references)
    except ValueError as error:
        print(f"texture_stats: {error}", file=sys.stderr)
        return 2


def _compare_command(args, references):
    known = sorted({r["kind"] for r in references["references"]})
    out, texts, status = {}, [], 0
    for path in args.files:
        kind = args.kind or kind_of(path)
        if kind is None:
            raise ValueError(f"{path}: not one of the program's nature recordings; give --kind ({', '.join(known)})")
        if kind not in known:
            raise ValueError(f"unknown kind '{kind}' (known: {', '.join(known)})")
        measured = measure_file(path)
        rows, bands = compare(measured, kind, references)
        ok, _ = verdict(rows, bands)
        status |= 0 if ok else 1
        count = sum(1 for r in references["references"] if r["kind"] == kind)
        texts.append(format_comparison(path, kind, rows, bands, count))
        out[path] = {"kind": kind, "matches": ok, "measured": measured,
                     "rows": [dict(zip(("name", "value", "low", "high", "ref_min", "ref_max", "inside"), r))
                              for r in rows],
                     "bands_off": [dict(zip(("centre", "value", "ref_min", "ref_max"), b)) for b in bands]}
    if args.json:
        json.dump(out, sys.stdout, indent=1)
        print()
    else:
        print("\n\n".join(texts))
    return status


def _check_command(args, references):
    """Compares every nature recording; fails for those that do not match
    unless they are listed as still being tuned."""
    tuning = read_tuning(args.tuning)
    unknown = tuning - set(RECORDING_KINDS)
    if unknown:
        raise ValueError(f"{args.tuning}: not a nature recording: {', '.join(sorted(unknown))}")
    failed, waived, matched_but_listed = [], [], []
    for name, kind in RECORDING_KINDS.items():
        path = os.path.join(args.folder, name)
        measured = measure_file(path)
        rows, bands = compare(measured, kind, references)
        ok, _ = verdict(rows, bands)
        count = sum(1 for r in references["references"] if r["kind"] == kind)
        print(format_comparison(name, kind, rows, bands, count))
        print()
        if ok and name in tuning:
            matched_but_listed.append(name)
        elif not ok:
            (waived if name in tuning else failed).append(name)
    if waived:
        print(f"Still being tuned (listed in assets/realism/tuning.txt, not failing): {', '.join(waived)}")
    if matched_but_listed:
        print(f"Now matching its references; take it off assets/realism/tuning.txt: {', '.join(matched_but_listed)}")
    if failed:
        print(f"Outside their references: {', '.join(failed)}")
        return 1
    print(f"{len(RECORDING_KINDS) - len(waived)} of {len(RECORDING_KINDS)} nature recordings match their references"
          + (f"; {len(waived)} still being tuned" if waived else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
