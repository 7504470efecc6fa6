"""Particle definitions as XML property lists (a flat dict of reals, integers and strings).

Units are design units (the window is 768 x 1024), angles in degrees with 0 = right
and 90 = up, gravity with y up, colours 0..1. duration -1 emits for ever; bursts emit
for a short duration with a high rate.
"""
from .registry import plist

BASE = {
    "maxParticles": 100, "duration": -1.0, "particleLifespan": 1.0, "particleLifespanVariance": 0.0,
    "angle": 90.0, "angleVariance": 0.0, "speed": 100.0, "speedVariance": 0.0, "gravityx": 0.0, "gravityy": 0.0,
    "sourcePositionVariancex": 0.0, "sourcePositionVariancey": 0.0,
    "startParticleSize": 16.0, "startParticleSizeVariance": 0.0, "finishParticleSize": -1.0,
    "finishParticleSizeVariance": 0.0,
    "rotationStart": 0.0, "rotationStartVariance": 0.0, "rotationEnd": 0.0, "rotationEndVariance": 0.0,
    "radialAcceleration": 0.0, "radialAccelVariance": 0.0, "tangentialAcceleration": 0.0, "tangentialAccelVariance": 0.0,
    "blendFuncSource": 770, "blendFuncDestination": 771,
}


def colours(start, start_var, finish, finish_var):
    d = {}
    for prefix, c in (("startColor", start), ("startColorVariance", start_var), ("finishColor", finish),
                      ("finishColorVariance", finish_var)):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), c):
            d[prefix + ch] = float(v)
    return d


def to_plist(d):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>"]
    for k in sorted(d):
        v = d[k]
        out.append("\t<key>%s</key>" % k)
        if isinstance(v, str):
            out.append("\t<string>%s</string>" % v)
        elif isinstance(v, int):
            out.append("\t<integer>%d</integer>" % v)
        else:
            out.append("\t<real>%s</real>" % repr(float(v)))
    out += ["</dict>", "</plist>", ""]
    return "\n".join(out)


def effect(**kw):
    d = dict(BASE)
    d.update(kw)
    return to_plist(d)


@plist("pourFlour.plist", "continuous stream of white powder falling down-left from the pack's spout into the bowl "
       "(about 110 units in 0.55 s); texture fx_dot.png")
def pour_flour():
    return effect(textureFileName="fx_dot.png", maxParticles=160, duration=-1.0, emissionRate=240.0,
                  particleLifespan=0.55, particleLifespanVariance=0.08, angle=245.0, angleVariance=7.0,
                  speed=150.0, speedVariance=25.0, gravityy=-300.0, sourcePositionVariancex=5.0,
                  sourcePositionVariancey=3.0, startParticleSize=12.0, startParticleSizeVariance=4.0,
                  finishParticleSize=18.0, finishParticleSizeVariance=4.0,
                  **colours((1, 1, 1, 0.95), (0, 0, 0.03, 0.05), (0.98, 0.97, 0.94, 0.2), (0, 0, 0, 0.1)))


@plist("fallvanilla.plist", "continuous brown drops falling from the bottle's neck onto the vanilla puddle "
       "(about 190 units down); texture fx_drop.png")
def fall_vanilla():
    return effect(textureFileName="fx_drop.png", maxParticles=30, duration=-1.0, emissionRate=9.0,
                  particleLifespan=0.75, particleLifespanVariance=0.05, angle=270.0, angleVariance=4.0,
                  speed=60.0, speedVariance=10.0, gravityx=20.0, gravityy=-520.0, sourcePositionVariancex=2.0,
                  startParticleSize=14.0, startParticleSizeVariance=3.0, finishParticleSize=12.0,
                  **colours((0.55, 0.32, 0.14, 1.0), (0.05, 0.03, 0.02, 0), (0.45, 0.25, 0.1, 0.9), (0, 0, 0, 0)))


@plist("MV_ToolCompleteParticle.plist", "sparkle burst for a finished step: 60 coloured stars in 0.15 s, "
       "flying ~120 units and fading; additive; texture fx_star.png")
def tool_complete():
    return effect(textureFileName="fx_star.png", maxParticles=60, duration=0.15, emissionRate=400.0,
                  particleLifespan=0.9, particleLifespanVariance=0.25, angle=90.0, angleVariance=180.0,
                  speed=170.0, speedVariance=60.0, gravityy=-120.0, sourcePositionVariancex=10.0,
                  sourcePositionVariancey=10.0, startParticleSize=30.0, startParticleSizeVariance=10.0,
                  finishParticleSize=8.0, finishParticleSizeVariance=4.0, rotationStart=0.0,
                  rotationStartVariance=180.0, rotationEnd=180.0, rotationEndVariance=180.0,
                  blendFuncDestination=1,
                  **colours((1, 0.85, 0.4, 1), (0, 0.15, 0.5, 0), (1, 0.5, 0.8, 0), (0, 0.3, 0.2, 0)))


@plist("PhaseCompleteParticle.plist", "bigger burst for a finished stage: 150 stars and dots in 0.25 s over ~250 units; "
       "additive; texture fx_star.png")
def phase_complete():
    return effect(textureFileName="fx_star.png", maxParticles=150, duration=0.25, emissionRate=600.0,
                  particleLifespan=1.4, particleLifespanVariance=0.4, angle=90.0, angleVariance=180.0,
                  speed=260.0, speedVariance=90.0, gravityy=-200.0, sourcePositionVariancex=30.0,
                  sourcePositionVariancey=30.0, startParticleSize=40.0, startParticleSizeVariance=14.0,
                  finishParticleSize=10.0, finishParticleSizeVariance=6.0, rotationStartVariance=180.0,
                  rotationEnd=360.0, rotationEndVariance=180.0, tangentialAcceleration=30.0,
                  tangentialAccelVariance=60.0, blendFuncDestination=1,
                  **colours((1, 0.7, 0.5, 1), (0, 0.3, 0.5, 0), (0.6, 0.5, 1, 0), (0.4, 0.4, 0, 0)))


@plist("play_particle.plist", "burst on the play button and the mode icons: 80 confetti dots in 0.2 s, falling back "
       "under gravity; texture fx_dot.png")
def play_burst():
    return effect(textureFileName="fx_dot.png", maxParticles=80, duration=0.2, emissionRate=400.0,
                  particleLifespan=1.1, particleLifespanVariance=0.3, angle=90.0, angleVariance=70.0,
                  speed=300.0, speedVariance=90.0, gravityy=-450.0, sourcePositionVariancex=40.0,
                  sourcePositionVariancey=20.0, startParticleSize=22.0, startParticleSizeVariance=8.0,
                  finishParticleSize=14.0, finishParticleSizeVariance=4.0,
                  **colours((1, 0.6, 0.7, 1), (0, 0.4, 0.3, 0), (1, 0.8, 0.4, 0), (0, 0.2, 0.5, 0)))
