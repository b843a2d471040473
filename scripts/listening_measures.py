#!/usr/bin/python3
"""Measures what a listener hears in an ambience bed: how much each band's
level swings from second to second, whether the low and the high band move
as one, and which events stand out of the bed and come back alike. Checks
the nine nature recordings against the targets the program holds them to.

  scripts/listening_measures.py measure FILE.wav [...] [--json] [--once]
  scripts/listening_measures.py table SOUND_DIR [--json]
  scripts/listening_measures.py check SOUND_DIR

Every file is mixed to mono, resampled to 22050 Hz and scaled to unit RMS
first (as scripts/texture_stats.py does). The program's recordings are
loops: their running medians and their events wrap round the end; `--once`
measures a file as a recording that starts and ends (a real reference).

The measures:
- level spread: the p90-p10 of the 1 s levels of each band (below 200 Hz,
  200 Hz-1 kHz, 1-4 kHz, above 4 kHz), from a short-time spectrum with
  0.25 s hops (0.5 s Hann windows) whose powers are averaged four hops at a
  time, dB;
- lockstep: the correlation of the 1 s levels below 200 Hz and above 4 kHz;
- power: the share of the power in each of the same bands;
- events: 100 ms frames in four bands (below 300 Hz, 300-1500 Hz,
  1500-5000 Hz, above 5 kHz); a frame's salience is the largest of its band
  levels above that band's 10 s running median; events are salience peaks
  of 6 dB or more at least 1 s apart. An event's fingerprint is the log
  spectrum in 16 bands from 100 Hz to 10 kHz of the twenty frames (2 s)
  around it, less the recording's median spectrum, standardised; two
  events match by the correlation of their fingerprints. An event is
  distinctive when no other event matches it at 0.6 or more; a landmark is
  a distinctive event of 9 dB or more. Stereotypy is the median of each
  event's best match; gap variation is the coefficient of variation of the
  gaps between events; the loudest event's salience is given too;
- envelope motion: the modulation power of the 10 ms level above 4 kHz in
  0.5-2 Hz and 4-16 Hz, as a share of the level's variance.
- repetition: the largest normalised autocorrelation of the signal above
  1 kHz at any lag from 50 ms to half the file (loops only).
"""

import argparse
import json
import math
import os
import sys

import numpy as np
import scipy.fft as sfft
import scipy.ndimage
import scipy.signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texture_stats as ts  # noqa: E402

RATE = ts.RATE
SPREAD_BANDS = {"low": (0.0, 200.0), "lowmid": (200.0, 1000.0), "highmid": (1000.0, 4000.0), "high": (4000.0, 1e9)}
EVENT_BANDS = [(0.0, 300.0), (300.0, 1500.0), (1500.0, 5000.0), (5000.0, 1e9)]
EVENT_FRAME = 0.1  # s
MEDIAN_SECONDS = 10.0
EVENT_THRESHOLD_DB = 6.0
EVENT_MIN_GAP = 1.0  # s
FINGERPRINT_BANDS = 16
FINGERPRINT_FRAMES = 20  # 2 s of 100 ms frames
MATCH = 0.6
LANDMARK_DB = 9.0


def prepare(samples, rate):
    """Mono at RATE, unit RMS."""
    x = np.asarray(samples, dtype=np.float64)
    if x.ndim == 2:
        x = x.mean(axis=1)
    x = ts.resample(x, rate)
    level = math.sqrt(float(np.mean(x**2)))
    if level == 0.0:
        raise ValueError("silence: nothing to measure")
    return x / level


def _frame_powers(x, window, hop, loop):
    """Power spectra of Hann-windowed frames every `hop` samples; a loop's
    frames run round its end."""
    n = x.size
    padded = np.concatenate([x, x[:window]]) if loop else np.concatenate([x, np.zeros(window)])
    starts = np.arange(0, n if loop else max(1, n - window + 1), hop)
    frames = np.lib.stride_tricks.sliding_window_view(padded, window)[starts]
    spectra = np.abs(sfft.rfft(frames * np.hanning(window), axis=1)) ** 2
    return spectra, np.fft.rfftfreq(window, 1.0 / RATE)


def _band_sum(spectra, freqs, low, high):
    mask = (freqs >= low) & (freqs < high)
    return spectra[:, mask].sum(axis=1)


def _db(p):
    return 10.0 * np.log10(np.maximum(p, 1e-20))


def one_second_levels(x, loop=True):
    """Levels in dB of each spread band, one a second: 0.5 s Hann windows
    every 0.25 s, four hops' powers averaged."""
    hop = RATE // 4
    spectra, freqs = _frame_powers(x, 2 * hop, hop, loop)
    whole = (spectra.shape[0] // 4) * 4
    levels = {}
    for name, (low, high) in SPREAD_BANDS.items():
        p = _band_sum(spectra[:whole], freqs, low, high).reshape(-1, 4).mean(axis=1)
        levels[name] = _db(p)
    return levels


def level_spreads(levels):
    return {name: float(np.percentile(v, 90) - np.percentile(v, 10)) for name, v in levels.items()}


def correlation(a, b):
    a = a - a.mean()
    b = b - b.mean()
    d = math.sqrt(float(np.sum(a * a) * np.sum(b * b)))
    return float(np.sum(a * b) / d) if d > 0 else 0.0


def power_shares(x):
    spectrum = np.abs(sfft.rfft(x)) ** 2
    freqs = np.fft.rfftfreq(x.size, 1.0 / RATE)
    total = spectrum[1:].sum()
    return {name: float(spectrum[(freqs >= low) & (freqs < high)].sum() / total)
            for name, (low, high) in SPREAD_BANDS.items()}


def _fingerprint_edges():
    return np.geomspace(100.0, 10000.0, FINGERPRINT_BANDS + 1)


def events(x, loop=True):
    """The salient events: a list of (frame, salience dB), the frames'
    salience and the 16-band log spectra of the 100 ms frames."""
    frame = int(round(EVENT_FRAME * RATE))
    count = x.size // frame
    blocks = x[: count * frame].reshape(count, frame)
    spectra = np.abs(sfft.rfft(blocks * np.hanning(frame), axis=1)) ** 2
    freqs = np.fft.rfftfreq(frame, 1.0 / RATE)
    size = int(round(MEDIAN_SECONDS / EVENT_FRAME)) + 1
    mode = "wrap" if loop else "reflect"
    salience = np.full(count, -np.inf)
    for low, high in EVENT_BANDS:
        level = _db(_band_sum(spectra, freqs, low, high))
        median = scipy.ndimage.median_filter(level, size=size, mode=mode)
        salience = np.maximum(salience, level - median)
    distance = int(round(EVENT_MIN_GAP / EVENT_FRAME))
    if loop:
        # Peaks of the loop joined to itself, kept once each.
        tripled = np.concatenate([salience, salience, salience])
        peaks, _ = scipy.signal.find_peaks(tripled, height=EVENT_THRESHOLD_DB, distance=distance)
        peaks = peaks[(peaks >= count) & (peaks < 2 * count)] - count
    else:
        peaks, _ = scipy.signal.find_peaks(salience, height=EVENT_THRESHOLD_DB, distance=distance)
    edges = _fingerprint_edges()
    bands = np.stack([_band_sum(spectra, freqs, edges[i], edges[i + 1]) for i in range(FINGERPRINT_BANDS)], axis=1)
    return [(int(p), float(salience[p])) for p in peaks], salience, _db(bands)


def fingerprints(found, band_levels, loop=True):
    """Each event's fingerprint: its 2 s of 16-band levels less the
    recording's median spectrum, standardised; None where a reference's
    event lies too near its start or end."""
    count = band_levels.shape[0]
    rest = band_levels - np.median(band_levels, axis=0)
    half = FINGERPRINT_FRAMES // 2
    prints = []
    for frame, _ in found:
        index = np.arange(frame - half, frame + half)
        if not loop and (index[0] < 0 or index[-1] >= count):
            prints.append(None)
            continue
        patch = rest[index % count].ravel()
        sd = patch.std()
        prints.append((patch - patch.mean()) / sd if sd > 0 else np.zeros_like(patch))
    return prints


def best_matches(prints):
    """For each fingerprint, the highest correlation with any other."""
    usable = [p for p in prints if p is not None]
    if len(usable) < 2:
        return [0.0 for _ in usable]
    m = np.stack(usable)
    c = (m @ m.T) / m.shape[1]
    np.fill_diagonal(c, -1.0)
    return [float(v) for v in c.max(axis=1)]


def event_measures(x, loop=True):
    found, _, band_levels = events(x, loop)
    prints = fingerprints(found, band_levels, loop)
    kept = [e for e, p in zip(found, prints) if p is not None]
    matches = best_matches(prints)
    minutes = x.size / RATE / 60.0
    landmarks = [e for e, m in zip(kept, matches) if m < MATCH and e[1] >= LANDMARK_DB]
    distinctive = [e for e, m in zip(kept, matches) if m < MATCH]
    frames = np.array([e[0] for e in found], dtype=float)
    if frames.size >= 3 or (loop and frames.size >= 2):
        gaps = np.diff(frames)
        if loop:
            gaps = np.append(gaps, frames[0] + x.size / RATE / EVENT_FRAME - frames[-1])
        gap_cv = float(gaps.std() / gaps.mean())
    else:
        gap_cv = 0.0
    return {
        "events_per_min": len(found) / minutes,
        "distinctive_per_min": len(distinctive) / minutes,
        "landmarks_per_min": len(landmarks) / minutes,
        "stereotypy": float(np.median(matches)) if matches else 0.0,
        "gap_cv": gap_cv,
        "loudest_event_db": max((e[1] for e in found), default=0.0),
    }


def envelope_motion(x, loop=True):
    """Modulation of the level above 4 kHz: the share of its variance in
    0.5-2 Hz and in 4-16 Hz. The level is taken every 10 ms (20 ms Hann
    windows)."""
    hop = RATE // 100
    spectra, freqs = _frame_powers(x, 2 * hop, hop, loop)
    level = _db(_band_sum(spectra, freqs, 4000.0, 1e9))
    level = level - level.mean()
    power = np.abs(np.fft.rfft(level)) ** 2
    mod = np.fft.rfftfreq(level.size, 0.01)
    total = power[1:].sum()
    if total == 0.0:
        return {"motion_0.5-2Hz": 0.0, "motion_4-16Hz": 0.0}
    return {"motion_0.5-2Hz": float(power[(mod >= 0.5) & (mod < 2.0)].sum() / total),
            "motion_4-16Hz": float(power[(mod >= 4.0) & (mod < 16.0)].sum() / total)}


def repetition(x, min_lag=0.05):
    """The largest normalised circular autocorrelation of the signal above
    1 kHz at lags from min_lag seconds to half the loop."""
    spectrum = sfft.rfft(x)
    freqs = np.fft.rfftfreq(x.size, 1.0 / RATE)
    spectrum[freqs < 1000.0] = 0.0
    ac = sfft.irfft(np.abs(spectrum) ** 2, x.size)
    if ac[0] == 0.0:
        return 0.0
    ac /= ac[0]
    return float(np.max(np.abs(ac[int(min_lag * RATE): x.size // 2 + 1])))


def measure(samples, rate, loop=True):
    x = prepare(samples, rate)
    levels = one_second_levels(x, loop)
    out = {f"spread_{k}": v for k, v in level_spreads(levels).items()}
    out["lockstep"] = correlation(levels["low"], levels["high"])
    out.update({f"power_{k}": v for k, v in power_shares(x).items()})
    out.update(event_measures(x, loop))
    out.update(envelope_motion(x, loop))
    if loop:
        out["repetition"] = repetition(x)
    return out


def measure_file(path, loop=True):
    x, rate = ts.read_wav(path)
    try:
        return measure(x, rate, loop)
    except ValueError as error:
        raise ValueError(f"{path}: {error}") from error


# The targets a listener's ear sets for each recording, by its file name: a
# measure and its bounds (None for no bound). Below them, for all nine: no
# repetition a listener could learn inside the loop.
TARGETS = {
    "Nature Waves Light.wav": [("spread_low", None, 7.0), ("spread_lowmid", None, 15.0),
                               ("spread_highmid", None, 15.0), ("spread_high", None, 15.0),
                               ("lockstep", None, 0.70)],
    "Nature Waves Heavy.wav": [("spread_low", None, 7.0), ("spread_lowmid", None, 17.0),
                               ("spread_highmid", None, 17.0), ("spread_high", None, 17.0),
                               ("lockstep", None, 0.70)],
    "Nature blizzard.wav": [("spread_lowmid", None, 10.0), ("spread_highmid", None, 10.0),
                            ("spread_high", None, 10.0), ("lockstep", None, 0.92),
                            ("stereotypy", None, 0.50), ("gap_cv", 0.5, None)],
    "Nature Hurricane.wav": [("spread_highmid", None, 25.0), ("spread_high", None, 18.0),
                             ("lockstep", None, 0.80), ("power_high", 0.002, None)],
    "Nature stream.wav": [("landmarks_per_min", None, 2.0), ("spread_lowmid", None, 4.0)],
    "Nature fire.wav": [("landmarks_per_min", None, 15.0), ("loudest_event_db", None, 15.0),
                        ("power_high", 0.10, None)],
    "Nature rain heavy.wav": [("lockstep", None, 0.45), ("power_low", 0.05, None)],
    "Nature Waterfall.wav": [("lockstep", None, 0.15)],
    "Nature Rain Light.wav": [("power_low", 0.002, 0.02)],
}
COMMON_TARGETS = [("repetition", None, 0.1)]


def judge(name, measured):
    """The targets a recording misses, as text."""
    missed = []
    for key, low, high in TARGETS.get(name, []) + COMMON_TARGETS:
        value = measured[key]
        if (low is not None and value < low) or (high is not None and value > high):
            bounds = f"{'' if low is None else low}..{'' if high is None else high}"
            missed.append(f"{key} = {value:.3g}, target {bounds}")
    return missed


COLUMNS = ["spread_low", "spread_lowmid", "spread_highmid", "spread_high", "lockstep",
           "power_low", "power_lowmid", "power_highmid", "power_high", "events_per_min",
           "distinctive_per_min", "landmarks_per_min", "stereotypy", "gap_cv", "loudest_event_db",
           "motion_0.5-2Hz", "motion_4-16Hz", "repetition"]
SHORT = {"spread_low": "sprd<200", "spread_lowmid": "sprd.2-1k", "spread_highmid": "sprd1-4k",
         "spread_high": "sprd>4k", "lockstep": "lockstep", "power_low": "pow<200", "power_lowmid": "pow.2-1k",
         "power_highmid": "pow1-4k", "power_high": "pow>4k", "events_per_min": "ev/min",
         "distinctive_per_min": "dist/min", "landmarks_per_min": "landm/min", "stereotypy": "stereo",
         "gap_cv": "gapcv", "loudest_event_db": "loudest", "motion_0.5-2Hz": "mot.5-2", "motion_4-16Hz": "mot4-16",
         "repetition": "repeat"}


def format_table(rows):
    """A Markdown table: one row per (name, measures)."""
    head = "| recording | " + " | ".join(SHORT[c] for c in COLUMNS) + " |"
    rule = "|---" * (len(COLUMNS) + 1) + "|"
    lines = [head, rule]
    for name, m in rows:
        cells = []
        for c in COLUMNS:
            v = m.get(c)
            cells.append("" if v is None else (f"{v:.3f}" if c.startswith(("power", "motion", "repet")) else f"{v:.2f}"))
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p_measure = sub.add_parser("measure", help="measure WAV files")
    p_measure.add_argument("files", nargs="+")
    p_measure.add_argument("--json", action="store_true")
    p_measure.add_argument("--once", action="store_true", help="recordings, not loops")
    p_table = sub.add_parser("table", help="the nine nature recordings of a sound folder as a table")
    p_table.add_argument("folder")
    p_table.add_argument("--json", action="store_true")
    p_check = sub.add_parser("check", help="check the nine nature recordings against their targets")
    p_check.add_argument("folder")
    args = parser.parse_args(argv)
    try:
        if args.command == "measure":
            rows = [(path, measure_file(path, not args.once)) for path in args.files]
        else:
            rows = [(name, measure_file(os.path.join(args.folder, name))) for name in ts.RECORDING_KINDS]
        if args.command == "check":
            failed = 0
            for name, m in rows:
                missed = judge(name, m)
                print(f"{name}: " + ("meets its targets" if not missed else "; ".join(missed)))
                failed += bool(missed)
            print(f"{len(rows) - failed} of {len(rows)} nature recordings meet their targets")
            return 1 if failed else 0
        if args.json:
            json.dump(dict(rows), sys.stdout, indent=1)
            print()
        else:
            print(format_table([(os.path.basename(n), m) for n, m in rows]))
        return 0
    except ValueError as error:
        print(f"listening_measures: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
