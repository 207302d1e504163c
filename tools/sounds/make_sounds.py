#!/usr/bin/env python3
"""Synthesises the game's sound effects and its music loop as WAV files.

    python3 tools/sounds/make_sounds.py [assets folder]

Writes Audios/Sounds/<name>.wav for every effect the game plays and Audios/Musics/bgm.wav,
all 22050 Hz, mono, 16-bit. Only the standard library is used and nothing is random
between runs: the same script always writes the same bytes.
"""

import math
import os
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi


def note(name):
    """Frequency of a note such as "C5" or "F#4" (A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis, rest = semis + 1, rest[1:]
    elif rest.startswith("b"):
        semis, rest = semis - 1, rest[1:]
    semis += (int(rest) - 4) * 12
    return 440.0 * 2 ** (semis / 12)


class Noise:
    """A small xorshift generator, so the noise is the same on every machine."""

    def __init__(self, seed):
        self.state = seed or 1

    def __call__(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 0x7FFFFFFF - 1.0


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix(into, samples, at=0.0, gain=1.0):
    """Adds samples into a buffer starting at `at` seconds, growing it when needed."""
    start = int(round(at * RATE))
    end = start + len(samples)
    if end > len(into):
        into.extend([0.0] * (end - len(into)))
    for i, v in enumerate(samples):
        into[start + i] += v * gain
    return into


def envelope(n, attack, release, total=None):
    """Linear attack, exponential-ish decay to zero at the end."""
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = []
    for i in range(n):
        g = min(1.0, i / a)
        if i > n - r:
            g *= max(0.0, (n - i) / r)
        out.append(g)
    return out


def tone(freq, seconds, wave_kind="sine", attack=0.005, release=0.05, decay=0.0, vibrato=0.0):
    """A single voice; `decay` is an exponential fade rate per second."""
    n = int(round(seconds * RATE))
    env = envelope(n, attack, release)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(TAU * 6 * t))
        phase += f / RATE
        p = phase % 1.0
        if wave_kind == "sine":
            v = math.sin(TAU * p)
        elif wave_kind == "square":
            v = 0.6 if p < 0.5 else -0.6
        elif wave_kind == "triangle":
            v = 4 * abs(p - 0.5) - 1
        else:  # a softened square: fundamental and two odd harmonics
            v = math.sin(TAU * p) + math.sin(3 * TAU * p) / 3 + math.sin(5 * TAU * p) / 5
            v *= 0.8
        out.append(v * env[i] * math.exp(-decay * t))
    return out


def chirp(f0, f1, seconds, wave_kind="sine", attack=0.005, release=0.05):
    """A sweep from f0 to f1 (exponential in pitch)."""
    n = int(round(seconds * RATE))
    env = envelope(n, attack, release)
    out = []
    phase = 0.0
    for i in range(n):
        f = f0 * (f1 / f0) ** (i / max(1, n - 1))
        phase += f / RATE
        p = phase % 1.0
        v = math.sin(TAU * p) if wave_kind == "sine" else (0.6 if p < 0.5 else -0.6)
        out.append(v * env[i])
    return out


def noise_burst(seconds, seed, decay=20.0, lowpass=0.5):
    """Noise with a fast fade; `lowpass` (0..1) smooths it into a softer hiss."""
    rnd = Noise(seed)
    n = int(round(seconds * RATE))
    out, last = [], 0.0
    for i in range(n):
        last = last + (rnd() - last) * lowpass
        out.append(last * math.exp(-decay * i / RATE))
    return out


def normalise(samples, peak=0.8):
    top = max((abs(v) for v in samples), default=0.0)
    if top == 0:
        return samples
    return [v * peak / top for v in samples]


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


# --- the effects ---------------------------------------------------------------------------

def countdown():
    return normalise(tone(note("A5"), 0.16, "soft", release=0.08, decay=6), 0.6)


def start():
    out = []
    mix(out, tone(note("C5"), 0.12, "soft", release=0.04))
    mix(out, tone(note("G5"), 0.12, "soft", release=0.04), 0.1)
    mix(out, chirp(note("C5"), note("C6"), 0.3, "sine", release=0.15), 0.2, 0.8)
    return normalise(out, 0.7)


def jump():
    out = chirp(260, 880, 0.22, "square", attack=0.002, release=0.08)
    mix(out, noise_burst(0.1, 11, decay=40, lowpass=0.3), 0, 0.25)
    return normalise(out, 0.55)


def gold():
    out = []
    mix(out, tone(note("B5"), 0.08, "square", release=0.02))
    mix(out, tone(note("E6"), 0.3, "square", release=0.2, decay=6), 0.07)
    return normalise(out, 0.5)


def pass1():
    """Barrier passed: a bright bell."""
    out = []
    for mult, gain in ((1, 1.0), (2.01, 0.4), (3.02, 0.2)):
        mix(out, tone(note("C6") * mult, 0.45, "sine", attack=0.002, release=0.1, decay=8), 0, gain)
    return normalise(out, 0.6)


def pass2():
    """Road marker: a quick sparkling arpeggio."""
    out = []
    for k, name in enumerate(("E6", "G6", "B6", "E7")):
        mix(out, tone(note(name), 0.14, "sine", attack=0.002, release=0.08, decay=12), 0.05 * k, 0.7)
    return normalise(out, 0.55)


def pass3():
    """Pillar passed: a whoosh with a ping on top."""
    out = noise_burst(0.35, 23, decay=7, lowpass=0.15)
    mix(out, chirp(note("G5"), note("D6"), 0.25, "sine", release=0.12), 0.08, 0.5)
    return normalise(out, 0.55)


def success():
    out = []
    for k, name in enumerate(("C5", "E5", "G5", "C6")):
        mix(out, tone(note(name), 0.2, "soft", release=0.06), 0.13 * k, 0.8)
    for name in ("C5", "E5", "G5", "C6"):
        mix(out, tone(note(name), 0.7, "soft", release=0.45, vibrato=0.004), 0.55, 0.5)
    return normalise(out, 0.7)


def fail():
    out = []
    for k, name in enumerate(("G4", "E4", "C4")):
        mix(out, tone(note(name), 0.22, "triangle", release=0.06), 0.2 * k, 0.9)
    mix(out, chirp(note("B3"), note("E3"), 0.5, "sine", release=0.3), 0.6, 0.9)
    mix(out, noise_burst(0.25, 37, decay=14, lowpass=0.2), 0, 0.5)
    return normalise(out, 0.7)


# --- the music loop --------------------------------------------------------------------------

BPM = 120
BEAT = 60.0 / BPM            # 0.5 s
BARS = 4                     # 4 bars of 4 beats: 8 s

MELODY = [  # (beat, note, beats)
    (0, "E5", 0.5), (0.5, "G5", 0.5), (1, "A5", 1), (2, "G5", 0.5), (2.5, "E5", 0.5), (3, "D5", 1),
    (4, "C5", 0.5), (4.5, "D5", 0.5), (5, "E5", 0.5), (5.5, "G5", 0.5), (6, "E5", 1.5),
    (8, "E5", 0.5), (8.5, "G5", 0.5), (9, "A5", 1), (10, "C6", 0.5), (10.5, "A5", 0.5), (11, "G5", 1),
    (12, "E5", 0.5), (12.5, "D5", 0.5), (13, "C5", 0.5), (13.5, "D5", 0.5), (14, "C5", 1.5),
]
CHORDS = ["C", "A", "F", "G"]  # one bar each
ROOTS = {"C": "C3", "A": "A2", "F": "F2", "G": "G2"}
TRIADS = {"C": ("C4", "E4", "G4"), "A": ("A3", "C4", "E4"), "F": ("F3", "A3", "C4"), "G": ("G3", "B3", "D4")}


def bgm():
    length = BARS * 4 * BEAT
    out = silence(length)
    for beat, name, beats in MELODY:
        mix(out, tone(note(name), beats * BEAT * 0.9, "soft", attack=0.01, release=0.08, vibrato=0.003),
            beat * BEAT, 0.45)
    for bar, chord in enumerate(CHORDS):
        t0 = bar * 4 * BEAT
        for k in range(4):   # bass on every beat, octave up on the off-beats
            root = note(ROOTS[chord])
            mix(out, tone(root, BEAT * 0.45, "triangle", release=0.06), t0 + k * BEAT, 0.5)
            mix(out, tone(root * 2, BEAT * 0.3, "triangle", release=0.05), t0 + (k + 0.5) * BEAT, 0.25)
        for k in (1, 3):      # light chord stabs on the back beats
            for name in TRIADS[chord]:
                mix(out, tone(note(name), BEAT * 0.35, "sine", release=0.1, decay=4), t0 + k * BEAT, 0.12)
    for k in range(BARS * 8):  # hats on the eighths, a soft kick on the beats
        mix(out, noise_burst(0.05, 101 + k, decay=90, lowpass=0.9), k * BEAT / 2, 0.12)
        if k % 2 == 0:
            mix(out, chirp(120, 45, 0.12, "sine", attack=0.001, release=0.05), k * BEAT / 2, 0.5)
    # The loop is exactly BARS bars: every voice above ends before the end.
    del out[int(round(length * RATE)):]
    return normalise(out, 0.7)


SOUNDS = {
    "countdown": countdown,
    "start": start,
    "jump": jump,
    "gold": gold,
    "pass1": pass1,
    "pass2": pass2,
    "pass3": pass3,
    "success": success,
    "fail": fail,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.dirname(here)), "assets")
    total = 0
    for name, make in SOUNDS.items():
        path = os.path.join(assets, "Audios", "Sounds", name + ".wav")
        write_wav(path, make())
        total += os.path.getsize(path)
        print(f"{path}: {os.path.getsize(path)} bytes")
    path = os.path.join(assets, "Audios", "Musics", "bgm.wav")
    write_wav(path, bgm())
    total += os.path.getsize(path)
    print(f"{path}: {os.path.getsize(path)} bytes")
    print(f"total {total} bytes")


if __name__ == "__main__":
    main()
