#!/usr/bin/env python3
"""Makes the demo's sounds from tones and noise: scenes/demo/sounds/*.wav and
*.ogg. The output is committed; run this again only to change the sounds.
The Ogg files need oggenc (Debian package vorbis-tools)."""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "demo", "sounds")


class Noise:
    """A fixed linear congruential generator: the same bytes on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def envelope(t, length, attack=0.005, release=0.05):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def tone(freq, t):
    return math.sin(2 * math.pi * freq * t)


def render(length, fn):
    return [fn(i / RATE) for i in range(int(length * RATE))]


def write_wav(name, samples):
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    return path


def write_ogg(name, samples):
    if not shutil.which("oggenc"):
        sys.exit("oggenc is missing: apt-get install vorbis-tools")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
        # A fixed serial number keeps the file the same from run to run.
        subprocess.run(["oggenc", "-Q", "-q", "2", "-s", "1", "--discard-comments", "-o",
                        os.path.join(OUT, name), wav], check=True)


def hit():
    # A bright knock: a falling tone over a burst of noise.
    n = Noise(1)
    return render(0.25, lambda t: 0.6 * envelope(t, 0.25, 0.002, 0.2) *
                  (0.6 * tone(880 - 1600 * t, t) + 0.4 * n.next() * math.exp(-t * 30)))


def miss():
    # A dull low buzz that sinks.
    return render(0.4, lambda t: 0.5 * envelope(t, 0.4) * math.copysign(1.0, tone(180 - 120 * t, t)) * 0.6)


def pop(rising):
    # A fox pops up (rising) or ducks away (falling).
    def f(t):
        freq = 300 + 900 * (t / 0.12) if rising else 1200 - 900 * (t / 0.12)
        return 0.45 * envelope(t, 0.12, 0.003, 0.04) * tone(freq, t)
    return render(0.12, f)


def click():
    # A menu step: a short, soft tick.
    return render(0.15, lambda t: 0.5 * envelope(t, 0.15, 0.001, 0.12) * tone(1320, t) * math.exp(-t * 25))


def music():
    # Sixteen bars of a slow tune in A minor over a drone: 16 s, loops cleanly.
    notes = [57, 60, 64, 62, 60, 64, 67, 65, 64, 62, 60, 59, 57, 59, 60, 57]
    beat = 1.0

    def midi(m):
        return 440.0 * 2 ** ((m - 69) / 12)

    def f(t):
        i = int(t / beat) % len(notes)
        local = t - int(t / beat) * beat
        lead = tone(midi(notes[i] + 12), t) * envelope(local, beat, 0.02, 0.4) * 0.25
        drone = (tone(midi(45), t) + 0.5 * tone(midi(52), t)) * 0.12
        return lead + drone
    return render(len(notes) * beat, f)


def birdsong():
    # Chirps at fixed places over soft wind: 12 s, loops cleanly.
    n = Noise(7)
    chirps = [(0.4, 2400), (0.55, 2800), (2.1, 3100), (2.25, 3300), (2.4, 3000), (5.0, 2600),
              (6.8, 3400), (6.95, 3600), (9.3, 2900), (9.45, 2700), (10.9, 3200)]
    wind = [0.0]

    def f(t):
        wind[0] = wind[0] * 0.995 + n.next() * 0.005
        s = wind[0] * 2.0
        for start, freq in chirps:
            local = t - start
            if 0 <= local < 0.1:
                s += 0.3 * envelope(local, 0.1, 0.005, 0.05) * tone(freq + 2000 * local, t)
        return s
    return render(12.0, f)


def hum():
    # A steady hum for the mixer room: 220 Hz with its octave, 1 s (whole
    # cycles, so it loops without a click), at an even level to measure.
    return render(1.0, lambda t: 0.3 * tone(220, t) + 0.1 * tone(440, t))


def main():
    os.makedirs(OUT, exist_ok=True)
    write_wav("hit.wav", hit())
    write_wav("miss.wav", miss())
    write_wav("fox_up.wav", pop(True))
    write_wav("fox_down.wav", pop(False))
    write_wav("click.wav", click())
    write_wav("hum.wav", hum())
    write_ogg("music.ogg", music())
    write_ogg("birdsong.ogg", birdsong())


if __name__ == "__main__":
    main()
