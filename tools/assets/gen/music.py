"""Background music: a gentle, cheerful 16-bar loop in C major (about 34 s).

Synthesised sample by sample (music-box melody, plucked chords, soft bass). The
notes that ring past the end are folded back onto the start, so the end flows
into the beginning; short fades at both ends keep an MP3 decoder's padding from
clicking. Peak is levelled to -7 dBFS, so at the game's music volume 0.2 it sits
far under the effects (normalised to about -1 dBFS).
"""
import array
import math
import os
import wave

from .registry import sound
from .sounds import encode

RATE = 44100
BPM = 108
BEAT = 60.0 / BPM
BARS = 16

# chords per bar (I vi IV V, twice; then IV V iii vi, ii V I I)
CHORDS = ["C", "Am", "F", "G", "C", "Am", "F", "G", "F", "G", "Em", "Am", "Dm", "G", "C", "C"]
TRIADS = {"C": (48, 52, 55), "Am": (45, 48, 52), "F": (41, 45, 48), "G": (43, 47, 50), "Em": (40, 43, 47),
          "Dm": (38, 41, 45)}
# melody: (bar, beat, midi note, length in beats)
MELODY_BARS = [
    [(0, 72, 1), (1, 76, 1), (2, 79, 1.5), (3.5, 76, 0.5)],
    [(0, 76, 1), (1, 72, 1), (2, 74, 2)],
    [(0, 77, 1), (1, 76, 1), (2, 74, 1), (3, 72, 1)],
    [(0, 74, 1.5), (1.5, 76, 0.5), (2, 74, 2)],
    [(0, 72, 1), (1, 76, 1), (2, 79, 1), (3, 81, 1)],
    [(0, 79, 1), (1, 76, 1), (2, 72, 2)],
    [(0, 77, 0.5), (0.5, 79, 0.5), (1, 81, 1), (2, 79, 1), (3, 77, 1)],
    [(0, 76, 1), (1, 74, 1), (2, 71, 1), (3, 74, 1)],
    [(0, 81, 1.5), (1.5, 79, 0.5), (2, 77, 1), (3, 76, 1)],
    [(0, 74, 1), (1, 79, 1), (2, 79, 2)],
    [(0, 76, 1), (1, 79, 1), (2, 83, 1), (3, 79, 1)],
    [(0, 81, 1.5), (1.5, 79, 0.5), (2, 76, 2)],
    [(0, 74, 1), (1, 77, 1), (2, 81, 1), (3, 77, 1)],
    [(0, 79, 1), (1, 77, 1), (2, 74, 1), (3, 71, 1)],
    [(0, 72, 1), (1, 76, 1), (2, 79, 1), (3, 84, 1)],
    [(0, 79, 2), (2, 76, 1), (3, 74, 1)],
]


def freq(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


_cache = {}


def tone(kind, m, beats):
    """Samples of one note, cached by instrument, pitch and length."""
    key = (kind, m, beats)
    if key in _cache:
        return _cache[key]
    f = freq(m)
    if kind == "bell":
        n, amp, parts, tau = int((beats * BEAT + 1.2) * RATE), 0.30, ((1, 1.0), (2, 0.28), (3, 0.12), (4.2, 0.05)), 0.55
    elif kind == "pluck":
        n, amp, parts, tau = int((beats * BEAT + 0.5) * RATE), 0.085, ((1, 1.0), (2, 0.4), (3, 0.15)), 0.28
    else:   # bass
        n, amp, parts, tau = int((beats * BEAT + 0.3) * RATE), 0.22, ((1, 1.0), (2, 0.25)), 0.45
    out = array.array("d", bytes(8 * n))
    hold = beats * BEAT
    w = [2 * math.pi * f * k / RATE for k, _ in parts]
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.008) * math.exp(-t / tau if kind != "bass" else -t / (tau * 2))
        if t > hold:
            env *= math.exp(-(t - hold) / 0.12)
        s = 0.0
        for (k, g), wk in zip(parts, w):
            s += g * math.sin(wk * i)
        out[i] = amp * env * s
    _cache[key] = out
    return out


def add(buf, start_s, samples):
    """Mix samples into buf, wrapping past the end to the start (seamless loop)."""
    n = len(buf)
    i0 = int(round(start_s * RATE))
    for j, v in enumerate(samples):
        buf[(i0 + j) % n] += v


def render():
    total = int(round(BARS * 4 * BEAT * RATE))
    buf = array.array("d", bytes(8 * total))
    for bar in range(BARS):
        t0 = bar * 4 * BEAT
        for beat, m, ln in MELODY_BARS[bar]:
            add(buf, t0 + beat * BEAT, tone("bell", m, ln))
        tri = TRIADS[CHORDS[bar]]
        pattern = [tri[0] + 12, tri[1] + 12, tri[2] + 12, tri[1] + 12] * 2
        for k, m in enumerate(pattern):
            add(buf, t0 + k * 0.5 * BEAT, tone("pluck", m, 0.5))
        add(buf, t0, tone("bass", tri[0] - 12, 1.5))
        add(buf, t0 + 2 * BEAT, tone("bass", tri[0] - 5, 1.5))
    peak = max(abs(v) for v in buf) or 1.0
    gain = 10 ** (-7 / 20.0) / peak
    fade = int(0.006 * RATE)
    pcm = array.array("h", bytes(2 * total))
    for i in range(total):
        g = gain
        if i < fade:
            g *= i / float(fade)
        elif i >= total - fade:
            g *= (total - 1 - i) / float(fade)
        pcm[i] = int(round(buf[i] * g * 32767))
    return pcm


@sound("velmoth_BG.mp3", "background music: gentle music-box tune in C major, 16 bars at 108 bpm, loops seamlessly")
def music(out, tmp):
    pcm = render()
    wav = os.path.join(tmp, "music.wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    encode(wav, out)
