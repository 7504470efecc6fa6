"""Tests of the committed assets and of check_names.py.

Run: /usr/bin/python3 -m unittest discover -s tools/assets/tests
"""
import array
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.dirname(HERE)
ASSETS = os.path.join(os.path.dirname(os.path.dirname(TOOL)), "assets")
ICONS = os.path.join(os.path.dirname(os.path.dirname(TOOL)), "web", "icons")


def size(name):
    with Image.open(os.path.join(ASSETS, name)) as im:
        return im.size


def alpha(name):
    return Image.open(os.path.join(ASSETS, name)).convert("RGBA").getchannel("A")


class Layout(unittest.TestCase):
    def test_oven_switch_lands_on_blink_point(self):
        w, h = size("OV_Oven.png")
        x = 463 + 0.8 * (615 - w / 2.0)
        y = 647 + 0.8 * (721 - h / 2.0)
        self.assertAlmostEqual(x, 691, delta=1)
        self.assertAlmostEqual(y, 827, delta=1)
        # the knob is drawn there: the switch picture's centre pixel on the oven is opaque
        a = alpha("OV_Oven.png")
        self.assertGreater(a.getpixel((615, h - 721)), 250)

    def test_oven_overlays_cover_the_oven(self):
        for n in ("OV_Open.png", "OV_Close_1.png", "OV_Close_2.png", "OV_Close_3.png", "OV_Frame_1.png", "OV_Frame_2.png"):
            self.assertEqual(size(n), size("OV_Oven.png"), n)

    def test_mold_children_match_their_mold(self):
        for k in (1, 2, 3):
            for part in ("PA_Mod_Liquid_%d.png", "PA_Mod_Front_%d.png", "PA_Mod_Shadow_%d.png", "PA_Mod_Burn_Liquid_%d.png"):
                self.assertEqual(size(part % k), size("PA_Mold_%d.png" % k), part % k)

    def test_hand_fingertip_at_thirty_percent_on_top_edge(self):
        a = alpha("Hand_Indication.png")
        w, h = a.size
        tip = int(0.3 * w)
        top_rows = [x for x in range(w) if a.getpixel((x, 1)) > 128]
        self.assertTrue(top_rows, "nothing drawn on the top edge")
        self.assertLessEqual(min(top_rows), tip)
        self.assertGreaterEqual(max(top_rows), tip)
        self.assertLess(max(top_rows) - min(top_rows), w * 0.35, "only the finger should reach the top edge")

    def test_pen_tip_is_70_left_and_110_below_the_anchor(self):
        a = alpha("CA_Pen_Move.png")
        w, h = a.size
        ax, ay = 0.6 * w, 0.6 * h                      # anchor, y up from the bottom
        tx, ty = ax - 70, ay - 110
        self.assertGreater(a.getpixel((int(round(tx)) + 1, h - int(round(ty)) - 1)), 100)
        # and nothing of the pen lies further down-left than the tip
        self.assertEqual(max(a.crop((0, h - 2, 4, h)).getdata()), 0)

    def test_thumbnails_and_buttons_fit_their_slots(self):
        fw, fh = size("DV_Sub_PanalThumb.png")
        self.assertLess(fw, 115)
        for n in range(1, 7):
            self.assertLess(size("DV_Main_Panal_%d.png" % n)[0], 190 - 30)
            for m in range(1, 11):
                tw, th = size("DV_Sub_Thumb_%d_%d.png" % (n, m))
                self.assertTrue(tw <= fw and th <= fh)

    def test_category_pictures_share_a_frame(self):
        for n, frame in ((1, "DC_Main_Cake_1_0.png"), (2, "DC_Main_Cake_2_1.png"), (3, "DC_Main_Cake_3_0.png"),
                         (4, "DC_Main_Cake_4_0.png"), (5, "DC_Main_Cake_5_1.png"), (6, "DC_Main_Cake_6_1.png")):
            for m in range(1, 11):
                self.assertEqual(size("DC_Main_Cake_%d_%d.png" % (n, m)), size(frame))

    def test_back_button_stays_in_the_corner(self):
        w, h = size("Btn_Next.png")
        self.assertTrue(66 - w / 2 >= 0 and 947 + h / 2 <= 1024)


class WebIcons(unittest.TestCase):
    def icon(self, name, size):
        im = Image.open(os.path.join(ICONS, name)).convert("RGBA")
        self.assertEqual(im.size, size, name)
        return im

    def test_tiles_have_clear_corners_and_opaque_middles(self):
        for name, n in (("icon-192.png", 192), ("icon-512.png", 512)):
            a = self.icon(name, (n, n)).getchannel("A")
            self.assertEqual(a.getpixel((0, 0)), 0, name)
            self.assertEqual(a.getpixel((n - 1, n - 1)), 0, name)
            self.assertEqual(a.crop((n // 10, n // 10, n - n // 10, n - n // 10)).getextrema(), (255, 255), name)

    def test_full_bleed_icons_are_opaque(self):
        for name, n in (("icon-maskable-512.png", 512), ("apple-touch-icon.png", 180)):
            self.assertEqual(self.icon(name, (n, n)).getchannel("A").getextrema(), (255, 255), name)

    def test_maskable_content_stays_in_the_safe_circle(self):
        # outside the central circle of radius 0.4 only the background gradient: each row one colour
        im = self.icon("icon-maskable-512.png", (512, 512)).convert("RGB")
        for y in range(0, 512, 4):
            row = [im.getpixel((x, y)) for x in range(512) if (x - 255.5) ** 2 + (y - 255.5) ** 2 > 0.4 ** 2 * 512 ** 2]
            spread = max(max(c[k] for c in row) - min(c[k] for c in row) for k in range(3))
            self.assertLessEqual(spread, 12, "row %d" % y)

    def test_logo_is_wide_light_and_on_clear_ground(self):
        im = self.icon("logo.png", (600, 500))
        a = im.getchannel("A")
        self.assertEqual([a.getpixel(p) for p in ((0, 0), (599, 0), (0, 499), (599, 499))], [0] * 4)
        self.assertLessEqual(os.path.getsize(os.path.join(ICONS, "logo.png")), 60 * 1024)


class Particles(unittest.TestCase):
    def test_plists_parse_and_use_existing_textures(self):
        kinds = {"pourFlour.plist": "stream", "fallvanilla.plist": "stream", "MV_ToolCompleteParticle.plist": "burst",
                 "PhaseCompleteParticle.plist": "burst", "play_particle.plist": "burst"}
        for name, kind in kinds.items():
            with open(os.path.join(ASSETS, name), "rb") as f:
                d = plistlib.load(f)
            self.assertTrue(os.path.exists(os.path.join(ASSETS, d["textureFileName"])), name)
            self.assertIsInstance(d["maxParticles"], int)
            if kind == "stream":
                self.assertEqual(d["duration"], -1.0, name)
                self.assertGreater(d["angle"], 180.0, name + " should point down")
            else:
                self.assertTrue(0 < d["duration"] <= 0.3, name)
                self.assertGreaterEqual(d["emissionRate"] * d["duration"], 0.8 * d["maxParticles"], name)


class Music(unittest.TestCase):
    def test_music_is_long_and_loops_without_a_jump(self):
        tmp = tempfile.mkdtemp()
        try:
            # lame's decoder leaves out the encoder's delay and padding, as the info tag says
            # (sox's would add the one and cut into the last frame)
            wav = os.path.join(tmp, "m.wav")
            subprocess.run(["lame", "--quiet", "--decode", os.path.join(ASSETS, "velmoth_BG.mp3"), wav], check=True)
            with wave.open(wav) as w:
                rate = w.getframerate()
                pcm = array.array("h", w.readframes(w.getnframes()))
            self.assertGreater(len(pcm) / float(rate), 30.0)
            peak = max(abs(v) for v in pcm)
            self.assertLess(peak, 32767 * 0.6, "music should be levelled well under full scale")
            # last and first few samples (the loop seam) are near silence, no step
            self.assertLess(max(abs(v) for v in pcm[:8]), peak * 0.05)
            self.assertLess(max(abs(v) for v in pcm[-8:]), peak * 0.05)
            # but the tune plays right up to the seam: no gap of silence at either end
            edge, half = rate // 20, rate // 2
            for part in (pcm[edge:edge + half], pcm[-edge - half:-edge]):
                self.assertGreater(max(abs(v) for v in part), peak * 0.1)
        finally:
            shutil.rmtree(tmp)


sys.path.insert(0, TOOL)
import verify  # noqa: E402
from gen import png, sounds  # noqa: E402


class Store(unittest.TestCase):
    """How the generator writes pictures and sounds small."""

    def test_flat_drawing_takes_a_palette_and_a_wide_gradient_keeps_its_shades(self):
        import io
        flat = Image.new("RGBA", (200, 200), (0, 0, 0, 0))
        flat.paste((255, 136, 172, 255), (20, 20, 180, 180))
        flat.paste((84, 50, 40, 255), (60, 60, 140, 140))
        data = png.encode(flat)
        self.assertEqual(Image.open(io.BytesIO(data)).mode, "P")
        self.assertEqual(verify.compare_png(io.BytesIO(data), io.BytesIO(png.encode(flat, lossless=True))), None)
        # a soft diagonal blend over many colours: whatever is written must not band or grain
        w, h = 768, 512
        grad = Image.linear_gradient("L").resize((w, h)).rotate(20, resample=Image.BICUBIC, expand=False)
        soft = Image.merge("RGBA", (grad, Image.new("L", (w, h), 214).point(lambda v: v),
                                    grad.transpose(Image.FLIP_LEFT_RIGHT), Image.new("L", (w, h), 255)))
        back = Image.open(io.BytesIO(png.encode(soft))).convert("RGBA")
        worst, local = png.difference(soft, back)
        self.assertLessEqual(local, png.MAX_LOCAL)
        self.assertLessEqual(png.grain(soft, back), png.MAX_GRAIN)

    def test_rate_and_bitrate_follow_what_the_sound_holds(self):
        tmp = tempfile.mkdtemp()
        try:
            def synth(name, *tones):
                wav = os.path.join(tmp, name + ".wav")
                subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5"]
                               + list(tones), check=True)
                return wav

            def arpeggio():
                notes = [sounds.delayed(tmp, sounds.note(tmp, "n%d.wav" % i, f, 0.6), "d%d.wav" % i, i * 0.15)
                         for i, f in enumerate((523.3, 659.3, 784.0, 1046.5))]
                return sounds.mixdown(tmp, notes)

            # bell notes: nothing high, coded no worse at 32 kHz; a tone cut off hard, and noise
            # under 9 kHz: within 32 kHz' low-pass but coded worse there; noise up to 15.7 kHz,
            # past 56 kbit/s' low-pass but not 64's; noise to the top
            for name, make, enc in (
                    ("arpeggio", arpeggio, (32000, 40)),
                    ("chime", lambda: synth("chime", "sine", "1200"), (44100, 56)),
                    ("rumble", lambda: synth("rumble", "whitenoise", "vol", "0.3", "sinc", "-t", "300", "-9000"),
                     (44100, 56)),
                    ("whoosh", lambda: synth("whoosh", "whitenoise", "vol", "0.3", "sinc", "-t", "300", "-15700"),
                     (44100, 64)),
                    ("hiss", lambda: synth("hiss", "whitenoise", "vol", "0.3"), (44100, 96))):
                self.assertEqual(sounds.encoding(make()), enc, name)
        finally:
            shutil.rmtree(tmp)


class Verify(unittest.TestCase):
    """The regeneration check's comparison: what it lets through and what it catches."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def test_pictures_pass_on_equal_pixels_only(self):
        im = Image.open(os.path.join(ASSETS, "Btn_Home.png")).convert("RGBA")
        im.save(self.path("same.png"), compress_level=1)        # other bytes, same pixels
        px = im.getpixel((55, 55))
        im.putpixel((55, 55), (px[0] ^ 1,) + px[1:])
        im.save(self.path("one.png"))
        im.crop((0, 0, 109, 110)).save(self.path("small.png"))
        committed = os.path.join(ASSETS, "Btn_Home.png")
        self.assertIsNone(verify.compare(self.path("same.png"), committed))
        self.assertEqual(verify.compare(self.path("one.png"), committed), "1 of 12100 pixels differ, by up to 1 of 255")
        self.assertIn("size 109x110", verify.compare(self.path("small.png"), committed))

    def encode(self, name, *effect):
        """The committed praise, through sox with an effect, encoded as the generator does."""
        wav = self.path(name + ".wav")
        subprocess.run(["sox", "-V1", "-R", os.path.join(ASSETS, "Great.mp3"), wav] + list(effect), check=True)
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "--cbr", "--noreplaygain", "-q", "2", wav,
                        self.path(name + ".mp3")], check=True)
        return self.path(name + ".mp3")

    def test_sounds_pass_on_the_same_audio_and_fail_on_a_changed_one(self):
        base = self.encode("base")
        retagged = self.path("retagged.mp3")
        with open(base, "rb") as f, open(retagged, "wb") as g:
            g.write(b"ID3\x03\x00\x00\x00\x00\x00\x00" + f.read())     # an empty tag: other bytes, same audio
        self.assertIsNone(verify.compare(retagged, base))
        for name, effect in (("a tenth of a dB quieter", ["gain", "-0.1"]), ("duller", ["lowpass", "9000"]),
                             ("lower", ["pitch", "-20"])):
            why = verify.compare(self.encode(name.replace(" ", "_"), *effect), base)
            self.assertRegex(why or "", r"differs by -?\d+\.\d dB", name)
        self.assertRegex(verify.compare(self.encode("later", "pad", "0.05", "0"), base), r"^\d+ samples, committed \d+$")

    def test_missing_and_extra_files_are_named(self):
        open(self.path("made.plist"), "w").close()
        self.assertEqual(verify.compare(self.path("made.plist"), self.path("none")), "made by the generator, not committed")
        self.assertEqual(verify.compare(self.path("none"), self.path("made.plist")), "committed, not made by the generator")


class CheckNames(unittest.TestCase):
    def run_check(self, source, files, plist_texture=None):
        tmp = tempfile.mkdtemp()
        try:
            src, assets = os.path.join(tmp, "src"), os.path.join(tmp, "assets")
            os.makedirs(src)
            os.makedirs(assets)
            with open(os.path.join(src, "scene.cpp"), "w") as f:
                f.write(source)
            for n in files:
                open(os.path.join(assets, n), "wb").close()
            if plist_texture:
                with open(os.path.join(assets, "fx.plist"), "wb") as f:
                    plistlib.dump({"textureFileName": plist_texture}, f)
            p = subprocess.run([sys.executable, os.path.join(TOOL, "check_names.py"), src, assets],
                               capture_output=True, text=True)
            return p.returncode, p.stdout
        finally:
            shutil.rmtree(tmp)

    def test_all_present(self):
        rc, out = self.run_check('play("tap button.mp3"); load("PA_Mold_%d.png", i);', ["tap button.mp3", "PA_Mold_2.png"])
        self.assertEqual(rc, 0, out)
        self.assertIn("PA_Mold_2.png", out)

    def test_mistyped_name_fails(self):
        rc, out = self.run_check('sprite("PA_Bowl.png"); sprite("PA_Bowll.png");', ["PA_Bowl.png"])
        self.assertEqual(rc, 1)
        self.assertIn("PA_Bowll.png", out)
        self.assertNotIn("missing: PA_Bowl.png", out)

    def test_pattern_without_match_fails(self):
        rc, out = self.run_check('frame("DV_Sub_Thumb_%d_%d.png");', ["DV_Sub_Thumb_1.png"])
        self.assertEqual(rc, 1)
        self.assertIn("DV_Sub_Thumb_%d_%d.png", out)

    def test_plist_texture_must_exist(self):
        rc, out = self.run_check('fx("fx.plist");', [], plist_texture="fx_star.png")
        self.assertEqual(rc, 1)
        self.assertIn("fx_star.png", out)


if __name__ == "__main__":
    unittest.main()
