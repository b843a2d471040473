"""The mix format (channels/mix_format.txt), for the Python scripts: the one
place that says at which rate the recordings are made and mixed."""

import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MIX_FORMAT = os.path.join(REPO, "channels", "mix_format.txt")


def read_mix_format(path=MIX_FORMAT):
    """The fields of the mix format as whole numbers: rate, channels, bits."""
    fields = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, sep, value = (part.strip() for part in line.partition("|"))
            if not sep or not value.isdigit():
                raise SystemExit(f"{path}:{number}: not a field and a whole number separated by |: {line}")
            fields[name] = int(value)
    for name in ("rate", "channels", "bits"):
        if name not in fields:
            raise SystemExit(f"{path}: no {name}")
    return fields


MIX_RATE = read_mix_format()["rate"]
