"""Registry of every generated file: pictures, sounds and particle definitions.

Modules register a picture with @picture(name, (w, h), why): the function draws it
and returns a PIL image of exactly that size; `why` is the layout reason for the size,
copied into the manifest.
"""

PICTURES = {}   # name -> dict(size, why, func, args, group)
SOUNDS = {}     # name -> dict(func, why)
PLISTS = {}     # name -> dict(func, why)
WEB = {}        # name -> dict(size, why, func): icons, logo and pictures of the browser page, in web/icons/


def picture(name, size, why, *args):
    """Decorator registering a picture made by func(*args)."""
    def deco(func):
        add_picture(name, size, why, func, *args)
        return func
    return deco


def add_picture(name, size, why, func, *args):
    if name in PICTURES:
        raise ValueError("picture registered twice: " + name)
    PICTURES[name] = dict(size=tuple(size), why=why, func=func, args=args,
                          group=func.__module__.rsplit(".", 1)[-1])


def sound(name, why):
    def deco(func):
        if name in SOUNDS:
            raise ValueError("sound registered twice: " + name)
        SOUNDS[name] = dict(func=func, why=why)
        return func
    return deco


def plist(name, why):
    def deco(func):
        PLISTS[name] = dict(func=func, why=why)
        return func
    return deco


def web_picture(name, size, why):
    def deco(func):
        if name in WEB:
            raise ValueError("web picture registered twice: " + name)
        WEB[name] = dict(size=tuple(size), why=why, func=func)
        return func
    return deco
