"""Sound effects (sox) and spoken praise (espeak-ng), encoded to MP3 with lame.

Every sox call uses -R so noise is the same on every run; random placement of
drops and ticks comes from seeded generators. MP3: mono, CBR, no replay-gain scan,
no ID3 tag, at 44.1 kHz and the lowest of 56, 64 or 96 kbit/s whose low-pass leaves
out less than -50 dB of the sound: lame cuts at 15.1, 16.5 and 20.1 kHz. A sound
that holds nothing near that high (the music) goes at 32 kHz and 40 kbit/s (a cut at
10.5 kHz) when that also codes it no worse: its decoded error, against what lame was
given, no larger than at 44.1 kHz. Below these bitrates the first frame has no room
for lame's info tag, which tells a decoder the encoder's delay and padding (a gap in
the music's loop without it).
"""
import os
import random
import re
import subprocess
import tempfile

import numpy

from .registry import sound

RATE = 44100
LAME = ["lame", "--quiet", "-m", "m", "--cbr", "--noreplaygain", "-q", "2"]
BITRATES = ((56, 15115), (64, 16538), (96, 20094))     # kbit/s at 44.1 kHz, where lame's low-pass starts (Hz)
LOWER = ((32000, 40, 10452),)                          # sample rate, kbit/s, low-pass (Hz)
LEFT_OUT_DB = -50.0


def rms_db(wav, *effects):
    p = subprocess.run(["sox", "-V1", "-R", wav, "-n"] + [str(e) for e in effects] + ["stats"],
                       capture_output=True, text=True, check=True)
    return float(re.search(r"RMS lev dB\s+(-?[\d.]+|-inf)", p.stderr).group(1))


def bitrate(wav):
    """The lowest bitrate at 44.1 kHz whose low-pass leaves out less than LEFT_OUT_DB of the sound."""
    level = rms_db(wav)
    for kbps, cut in BITRATES[:-1]:
        if rms_db(wav, "sinc", cut) - level < LEFT_OUT_DB:
            return kbps
    return BITRATES[-1][0]


def lame(wav, out, rate, kbps):
    subprocess.run(LAME + ["--resample", "%g" % (rate / 1000.0), "-b", str(kbps), wav, out], check=True)


def samples(path):
    """A sound decoded by sox at 44.1 kHz, as floats."""
    p = subprocess.run(["sox", "-V1", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1",
                        "-r", str(RATE), "-"], capture_output=True, check=True)
    return numpy.frombuffer(p.stdout, dtype=numpy.float32).astype(numpy.float64)


def coding_error_db(wav, mp3):
    """How far the decoded MP3 strays from what lame was given, in dB of its level: the two
    lined up to a fraction of a sample (the encoder's delay) and levelled (lame's scaling).
    A steady tone correlates almost as well a period off: the best of the highest peaks."""
    a, b = samples(wav), samples(mp3)
    n = 1 << int(numpy.ceil(numpy.log2(len(a) + len(b))))
    fa, fb = numpy.fft.rfft(a, n), numpy.fft.rfft(b, n)
    corr = numpy.fft.irfft(fb * numpy.conj(fa), n)[:len(b)]
    peaks = numpy.nonzero((corr[1:-1] > corr[:-2]) & (corr[1:-1] >= corr[2:]))[0] + 1
    best = None
    for k in peaks[numpy.argsort(-corr[peaks])][:8]:
        y0, y1, y2 = corr[k - 1:k + 2]
        lag = k + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2)
        shifted = numpy.fft.irfft(fa * numpy.exp(-2j * numpy.pi * numpy.fft.rfftfreq(n) * lag), n)
        m = min(len(b), int(lag) + len(a))
        x, y = shifted[:m], b[:m]
        e = y - (numpy.dot(x, y) / numpy.dot(x, x)) * x
        db = 10 * numpy.log10(numpy.dot(e, e) / numpy.dot(x, x))
        best = db if best is None else min(best, db)
    return best


def encoding(wav):
    """(sample rate, kbit/s): 44.1 kHz at bitrate(wav), or a lower rate whose low-pass leaves
    out less than LEFT_OUT_DB and which codes the sound no worse."""
    full = (RATE, bitrate(wav))
    level = rms_db(wav)
    lower = [(r, k) for r, k, cut in LOWER if rms_db(wav, "sinc", cut) - level < LEFT_OUT_DB]
    if not lower:
        return full
    with tempfile.TemporaryDirectory(prefix="fw_mp3_") as tmp:
        # measured with a little silence after it: a decoder may leave out the last samples
        padded = os.path.join(tmp, "padded.wav")
        sox(wav, padded, "pad", 0, 0.1)

        def error(enc):
            out = os.path.join(tmp, "%d-%d.mp3" % enc)
            lame(padded, out, *enc)
            return coding_error_db(padded, out)
        limit = error(full)
        return next((enc for enc in lower if error(enc) <= limit), full)


def encode(wav, out):
    lame(wav, out, *encoding(wav))


def sox(*args):
    subprocess.run(["sox", "-V1", "-R", "-D"] + [str(a) for a in args], check=True)


def synth(tmp, name, length, *spec_and_effects):
    """A generated piece: sox -n <name> synth <length> ...; returns its path."""
    path = os.path.join(tmp, name)
    sox("-n", "-r", RATE, "-c", 1, "-b", 16, path, "synth", length, *spec_and_effects)
    return path


def delayed(tmp, src, name, at):
    """Copy of a piece starting `at` seconds later."""
    path = os.path.join(tmp, name)
    sox(src, path, "pad", "%.4f" % at, 0)
    return path


def mixdown(tmp, parts, name="mix.wav"):
    path = os.path.join(tmp, name)
    if len(parts) == 1:
        sox(parts[0], path)
    else:
        sox("-m", *parts, path)
    return path


def finish(tmp, wav, out, peak_db=-1.0, extra=()):
    """Normalise, trim to a clean end and encode."""
    final = os.path.join(tmp, "final.wav")
    sox(wav, "-r", RATE, "-c", 1, "-b", 16, final, "gain", -8, *extra, "gain", "-n", peak_db)
    encode(final, out)


def note(tmp, name, freq, length, decay=None, kind="sine", overtone=2.0, level=-3):
    """A bell-like note: fundamental plus an overtone, quick attack, fading out."""
    decay = decay or length
    return synth(tmp, name, length, kind, freq, "sine", "mix", freq * overtone,
                 "fade", "q", 0.004, length, decay * 0.9, "gain", level)


# ---------------------------------------------------------------- interface sounds

@sound("tap button.mp3", "short soft pop for every button and pick-up")
def tap(out, tmp):
    a = synth(tmp, "a.wav", 0.09, "sine", "1300-520", "fade", "q", 0.002, 0.09, 0.085)
    b = synth(tmp, "b.wav", 0.02, "whitenoise", "highpass", 2000, "fade", "q", 0.001, 0.02, 0.018, "gain", -14)
    finish(tmp, mixdown(tmp, [a, b]), out, -2)


@sound("Tool entry.mp3", "airy whoosh as a button flies in")
def tool_entry(out, tmp):
    a = synth(tmp, "a.wav", 0.7, "pinknoise", "bandpass", 1400, "2q", "fade", "q", 0.35, 0.7, 0.35, "gain", -6)
    b = synth(tmp, "b.wav", 0.7, "sine", "260-900", "fade", "q", 0.3, 0.7, 0.4, "gain", -16)
    finish(tmp, mixdown(tmp, [a, b]), out, -3)


@sound("Correct Put.mp3", "bright two-note ding for a right choice")
def correct_put(out, tmp):
    a = note(tmp, "a.wav", 1046.5, 0.35)
    b = delayed(tmp, note(tmp, "b0.wav", 1568.0, 0.5), "b.wav", 0.11)
    finish(tmp, mixdown(tmp, [a, b]), out, -1, extra=("reverb", 30, 50, 60))


@sound("tool_particle.mp3", "reward chime: a rising sparkle arpeggio with the particle burst")
def reward(out, tmp):
    parts = []
    for i, f in enumerate((1046.5, 1318.5, 1568.0, 2093.0)):
        parts.append(delayed(tmp, note(tmp, "n%d.wav" % i, f, 0.6, overtone=3.0), "d%d.wav" % i, i * 0.07))
    rnd = random.Random(21)
    for i in range(6):
        t = synth(tmp, "t%d.wav" % i, 0.05, "sine", rnd.uniform(3500, 6000), "fade", "q", 0.002, 0.05, 0.045, "gain", -12)
        parts.append(delayed(tmp, t, "td%d.wav" % i, 0.2 + i * 0.06 + rnd.uniform(0, 0.03)))
    finish(tmp, mixdown(tmp, parts), out, -1, extra=("reverb", 40, 50, 70))


# ---------------------------------------------------------------- kitchen sounds

@sound("ingredients_out.mp3", "flour sliding off the scoop: a soft dusty whoosh with a little thump")
def flour_out(out, tmp):
    a = synth(tmp, "a.wav", 0.7, "brownnoise", "lowpass", 1800, "fade", "q", 0.04, 0.7, 0.55, "gain", -2)
    b = synth(tmp, "b.wav", 0.7, "pinknoise", "highpass", 2500, "fade", "q", 0.1, 0.7, 0.5, "gain", -18)
    c = synth(tmp, "c.wav", 0.12, "sine", "140-60", "fade", "q", 0.005, 0.12, 0.1, "gain", -8)
    finish(tmp, mixdown(tmp, [a, b, c]), out, -3)


@sound("add_powder.mp3", "fine powder or sugar pouring: sandy hiss, 2 s")
def powder(out, tmp):
    a = synth(tmp, "a.wav", 2.0, "whitenoise", "highpass", 1800, "lowpass", 7000, "tremolo", 23, 70,
              "fade", "q", 0.15, 2.0, 0.6)
    b = synth(tmp, "b.wav", 2.0, "pinknoise", "bandpass", 900, "1q", "tremolo", 9, 40, "fade", "q", 0.2, 2.0, 0.6,
              "gain", -8)
    finish(tmp, mixdown(tmp, [a, b]), out, -4)


@sound("drop_oil.mp3", "vanilla drops: a few round plips over 2 s")
def drops(out, tmp):
    rnd = random.Random(31)
    parts = []
    t = 0.05
    for i in range(7):
        f0 = rnd.uniform(500, 700)
        d = synth(tmp, "p%d.wav" % i, 0.08, "sine", "%d-%d" % (f0, f0 * 2.3), "fade", "q", 0.003, 0.08, 0.07)
        parts.append(delayed(tmp, d, "pd%d.wav" % i, t))
        t += rnd.uniform(0.2, 0.32)
    finish(tmp, mixdown(tmp, parts), out, -2, extra=("reverb", 20, 50, 40))


@sound("add batter.mp3", "butter plop: a soft falling blob")
def plop(out, tmp):
    a = synth(tmp, "a.wav", 0.22, "sine", "320-70", "fade", "q", 0.003, 0.22, 0.18)
    b = synth(tmp, "b.wav", 0.06, "brownnoise", "lowpass", 900, "fade", "q", 0.002, 0.06, 0.05, "gain", -6)
    finish(tmp, mixdown(tmp, [a, b]), out, -2)


@sound("crack egg.mp3", "egg shell cracking: two sharp cracks and a little crunch")
def crack(out, tmp):
    parts = []
    for i, (at, ln, g) in enumerate(((0.0, 0.03, 0), (0.09, 0.045, -2), (0.16, 0.02, -8), (0.2, 0.02, -10))):
        n = synth(tmp, "c%d.wav" % i, ln, "whitenoise", "highpass", 1200, "fade", "q", 0.001, ln, ln * 0.9, "gain", g)
        parts.append(delayed(tmp, n, "cd%d.wav" % i, at))
    knock = synth(tmp, "k.wav", 0.05, "sine", "900-300", "fade", "q", 0.001, 0.05, 0.045, "gain", -8)
    parts.append(knock)
    finish(tmp, mixdown(tmp, parts), out, -1)


@sound("Pour water.mp3", "liquid pouring with bubbles, 2.6 s (milk, batter)")
def pour(out, tmp):
    a = synth(tmp, "a.wav", 2.6, "pinknoise", "bandpass", 700, "0.8q", "tremolo", 6, 30, "fade", "q", 0.1, 2.6, 0.5)
    parts = [a]
    rnd = random.Random(41)
    for i in range(16):
        f0 = rnd.uniform(380, 900)
        b = synth(tmp, "b%d.wav" % i, 0.06, "sine", "%d-%d" % (f0, f0 * 1.6), "fade", "q", 0.005, 0.06, 0.05, "gain", -9)
        parts.append(delayed(tmp, b, "bd%d.wav" % i, rnd.uniform(0.05, 2.2)))
    finish(tmp, mixdown(tmp, parts), out, -3)


@sound("Mixer run.mp3", "hand-blender motor hum, 3 s, loops (also the oven's bake)")
def mixer(out, tmp):
    a = synth(tmp, "a.wav", 3.0, "sawtooth", 98, "sawtooth", "mix", 196.5, "lowpass", 1100, "tremolo", 31, 25,
              "fade", "q", 0.03, 3.0, 0.03)
    b = synth(tmp, "b.wav", 3.0, "pinknoise", "bandpass", 1500, "1q", "fade", "q", 0.03, 3.0, 0.03, "gain", -14)
    finish(tmp, mixdown(tmp, [a, b]), out, -5)


@sound("Dry Fruit Crush pour in glass.mp3", "stirring crunch: gritty scrapes and crunches, 2 s, loops")
def crunch(out, tmp):
    rnd = random.Random(51)
    parts = [synth(tmp, "bed.wav", 2.0, "brownnoise", "bandpass", 600, "1q", "tremolo", 2, 60, "fade", "q", 0.02, 2.0, 0.02,
                   "gain", -10)]
    for i in range(26):
        ln = rnd.uniform(0.015, 0.04)
        g = synth(tmp, "g%d.wav" % i, ln, "whitenoise", "bandpass", rnd.uniform(1500, 4000), "2q",
                  "fade", "q", 0.001, ln, ln * 0.8, "gain", rnd.uniform(-9, -2))
        parts.append(delayed(tmp, g, "gd%d.wav" % i, rnd.uniform(0.0, 1.94)))
    finish(tmp, mixdown(tmp, parts), out, -3)


@sound("pencil_color.mp3", "pen scribbling: scratchy back-and-forth strokes, 0.7 s (replayed every 0.73 s)")
def scribble(out, tmp):
    a = synth(tmp, "a.wav", 0.7, "whitenoise", "bandpass", 3200, "1.2q", "tremolo", 7, 90, "fade", "q", 0.02, 0.7, 0.1)
    b = synth(tmp, "b.wav", 0.7, "pinknoise", "highpass", 5000, "tremolo", 7, 80, "fade", "q", 0.02, 0.7, 0.1, "gain", -10)
    finish(tmp, mixdown(tmp, [a, b]), out, -4)


@sound("7reset.mp3", "sprinkles falling into the bowl: a shower of tiny ticks, 2.5 s")
def sprinkles(out, tmp):
    rnd = random.Random(61)
    parts = [synth(tmp, "bed.wav", 2.5, "pinknoise", "highpass", 4000, "fade", "q", 0.3, 2.5, 0.8, "gain", -24)]
    for i in range(40):
        ln = 0.02
        t = synth(tmp, "t%d.wav" % i, ln, "sine", rnd.uniform(2500, 6500), "fade", "q", 0.001, ln, ln * 0.9,
                  "gain", rnd.uniform(-12, -3))
        parts.append(delayed(tmp, t, "td%d.wav" % i, 0.05 + 2.2 * (i / 40.0) + rnd.uniform(0, 0.05)))
    finish(tmp, mixdown(tmp, parts), out, -3)


# ---------------------------------------------------------------- praise

PRAISE = {
    "NiceOne.mp3": "Nice one!",
    "Well_Done.mp3": "Well done!",
    "YouRock.mp3": "You rock!",
    "correct.mp3": "Correct!",
    "Excellent.mp3": "Excellent!",
    "Fantastic.mp3": "Fantastic!",
    "Great.mp3": "Great!",
}


def _speak(text):
    def make(out, tmp):
        raw = os.path.join(tmp, "raw.wav")
        # espeak-ng opens the sound server's client even when writing a file. The first time
        # on a machine (no ~/.config/pulse/*-runtime link, or its /tmp/pulse-* target gone)
        # that client names a new runtime directory after reseeding rand() from the system's
        # randomness, and rand() is also espeak's breath noise: the voice then comes out
        # different. A runtime directory of our own keeps the client from making one.
        env = dict(os.environ, PULSE_RUNTIME_PATH=tmp)
        subprocess.run(["espeak-ng", "-v", "en-us+f3", "-p", "72", "-s", "145", "-a", "160", "-w", raw, text],
                       check=True, env=env)
        finish(tmp, raw, out, -1, extra=("highpass", 90, "treble", 3, "silence", 1, 0.01, "0.5%", "pad", 0.03, 0.1))
    return make


for _name, _text in PRAISE.items():
    sound(_name, 'praise, spoken: "%s"' % _text)(_speak(_text))
