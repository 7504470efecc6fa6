#!/usr/bin/env bash
# The browser build: Emscripten from Debian, SDL2, SDL2_mixer, pugixml and libwebp
# built once from Debian's own sources into ~/.cache/frostwick/ (FW_WEB_DEPS overrides),
# then the game, with CMake's `web` preset, into build/web/ (index.html, index.js,
# index.wasm, the asset packs NAME.pack of web/packs.txt with the pictures as WebP lossless,
# sw.js, the manifest and icons).
#   bash scripts/web.sh            build
#   bash scripts/web.sh --serve    build, then serve on http://127.0.0.1:8080
# Needs root or sudo the first time (apt-get), and Debian's archive.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SERVE=0
for a in "$@"; do
    case "$a" in
    --serve) SERVE=1 ;;
    -h | --help) sed -n 2,7p "$0"; exit 0 ;;
    *) echo "web.sh: unknown option '$a'" >&2; exit 2 ;;
    esac
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# --- tools and sources from Debian -------------------------------------------------------
need=()
for p in emscripten cmake ninja-build dpkg-dev python3 python3-pil nodejs nlohmann-json3-dev webp; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
SRC_LIST=/etc/apt/sources.list.d/frostwick-src.sources
have_src() { grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; }
if ! have_src; then
    echo "web.sh: adding a deb-src entry for bookworm ($SRC_LIST)"
    $SUDO tee "$SRC_LIST" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    UPDATED=0
else
    UPDATED=1
fi
if [ ${#need[@]} -gt 0 ] || [ "$UPDATED" -eq 0 ]; then
    $SUDO apt-get update -q
fi
if [ ${#need[@]} -gt 0 ]; then
    $SUDO apt-get install -y -q "${need[@]}"
fi

# Emscripten's JS optimiser finds acorn and friends through Debian's node modules.
export NODE_PATH=/usr/share/nodejs

# Built once per machine, outside the clone, so a fresh clone rebuilds only the game.
# Bump the suffix when the layout of the cache changes.
DEPS=${FW_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/frostwick/web-deps-6}
PREFIX=$DEPS/prefix
mkdir -p "$DEPS/src" "$PREFIX/lib" "$PREFIX/include"

# The cache is shared by every clone on the machine: one run at a time checks and
# builds its libraries.
exec 9>"$DEPS/.lock"
flock -n 9 || { echo "web.sh: waiting for another web.sh to finish with $DEPS"; flock 9; }

# The Debian version of an unpacked source tree.
source_version() { dpkg-parsechangelog -l "$1/debian/changelog" -S Version; }

# Unpacked Debian source tree of a package at the version the archive offers (the one
# `apt-get source` fetches, read from the local package lists), fetched when that
# version is not unpacked yet. Without lists, the tree already here serves.
source_dir() {
    local pkg=$1 want dir="" d
    want=$(apt-get source --print-uris -qq "$pkg" 2>/dev/null |
        sed -n "s/^'[^']*' ${pkg}_\([^ ]*\)\.dsc .*/\1/p" | head -n1 || true)
    for d in "$DEPS/src/$pkg"-[0-9]*/; do
        [ -f "$d/debian/changelog" ] || continue
        # The .dsc's name has no epoch.
        if [ -z "$want" ] || [ "$(source_version "$d" | sed 's/^[0-9]*://')" = "$want" ]; then
            dir=${d%/}
            break
        fi
    done
    if [ -z "$dir" ]; then
        # Fetched apart, then in place of another version's files (its tree may have the same name).
        local new="$DEPS/src/.fetch-$pkg"
        rm -rf "$new"
        mkdir -p "$new"
        (cd "$new" && apt-get source -q "$pkg" >&2) || { echo "web.sh: cannot fetch the source of $pkg" >&2; exit 1; }
        rm -rf "$DEPS/src/$pkg"-[0-9]*/ "$DEPS/src/${pkg}_"*
        mv "$new"/* "$DEPS/src/"
        rmdir "$new"
        dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
    fi
    [ -n "$dir" ] || { echo "web.sh: no source for $pkg" >&2; exit 1; }
    echo "$dir"
}

JOBS=$(nproc)
# Each library is rebuilt when its source version or its options, or those of one
# built before it, change.
CHAIN=""
cmake_dep() {  # name source-dir cmake-options...
    local name=$1 src=$2
    shift 2
    CHAIN=$(printf '%s|%s %s ' "$CHAIN" "$name" "$(source_version "$src")" "$@" | sha1sum | cut -c1-12)
    local stamp="$PREFIX/.$name-$CHAIN.done"
    [ -f "$stamp" ] && return 0
    rm -rf "$DEPS/build/$name"
    echo "web.sh: building $name for the web (once)"
    local t0=$SECONDS
    emcmake cmake -S "$src" -B "$DEPS/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$DEPS/$name.log" 2>&1 ||
        { tail -n 30 "$DEPS/$name.log"; exit 1; }
    if ! { cmake --build "$DEPS/build/$name" -j "$JOBS" && cmake --install "$DEPS/build/$name"; } \
        >>"$DEPS/$name.log" 2>&1; then
        tail -n 30 "$DEPS/$name.log"
        exit 1
    fi
    rm -f "$PREFIX/.$name-"*.done
    touch "$stamp"
    echo "web.sh: $name took $((SECONDS - t0)) s"
}

# Without the subsystems the game never uses (joysticks, haptics, sensors, power, locale),
# SDL's software renderer, blitters and YUV (SDL_LEAN_AND_MEAN: the page needs WebGL and
# says so without it) and the C library's iconv with its East Asian tables (SDL's own
# converts UTF-8): a lighter download.
# SDL2, SDL2_mixer and pugixml are kept as LLVM bitcode (-flto), optimised with the game
# when it is linked (the web preset's -flto): what the game never calls drops out.
cmake_dep sdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
    -DSDL_SYSTEM_ICONV=OFF "-DCMAKE_C_FLAGS=-DSDL_LEAN_AND_MEAN=1 -flto"
# Sounds are only MP3: nothing else is linked in.
mixer_src=$(source_dir libsdl2-mixer)
cmake_dep sdl2_mixer "$mixer_src" -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DCMAKE_C_FLAGS=-flto
# Effects decode ahead through SDL_mixer's own dr_mp3 (linked from it, not built again):
# its header, from the same source.
cmp -s "$mixer_src/src/codecs/dr_libs/dr_mp3.h" "$PREFIX/include/dr_mp3.h" ||
    install -m 644 "$mixer_src/src/codecs/dr_libs/dr_mp3.h" "$PREFIX/include/dr_mp3.h"

# pugixml is one file: compiled straight into a static library (rebuilt for a new source version).
src=$(source_dir pugixml)
key=$(printf 'pugixml %s -Os -flto' "$(source_version "$src")" | sha1sum | cut -c1-12)
if [ ! -f "$PREFIX/.pugixml-$key.done" ]; then
    echo "web.sh: building pugixml for the web (once)"
    rm -rf "$DEPS/build/pugixml"
    mkdir -p "$DEPS/build/pugixml"
    em++ -Os -flto -c "$src/src/pugixml.cpp" -o "$DEPS/build/pugixml/pugixml.o"
    rm -f "$PREFIX/lib/libpugixml.a"
    emar rcs "$PREFIX/lib/libpugixml.a" "$DEPS/build/pugixml/pugixml.o"
    cp "$src/src/pugixml.hpp" "$src/src/pugiconfig.hpp" "$PREFIX/include/"
    rm -f "$PREFIX/.pugixml"*.done
    touch "$PREFIX/.pugixml-$key.done"
fi
# libwebp, for the pictures (WebP lossless in the page): only its decoder is linked; no
# tools, no threads (the page has none), plain C without SIMD. Built for speed: at -O3 it
# decodes the game's pictures three times as fast as at -Os, for 13 KB more to download; no
# -flto, so the link's -Os does not touch it.
cmake_dep libwebp "$(source_dir libwebp)" -DCMAKE_BUILD_TYPE=Release -DWEBP_ENABLE_SIMD=OFF -DWEBP_USE_THREAD=OFF -DWEBP_NEAR_LOSSLESS=OFF \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
# nlohmann/json is headers only: Debian's copy serves as is, copied again when the package changes.
key=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
if [ ! -f "$PREFIX/.nlohmann-$key.done" ]; then
    rm -rf "$PREFIX/include/nlohmann"
    cp -r /usr/include/nlohmann "$PREFIX/include/"
    rm -f "$PREFIX/.nlohmann-"*.done
    touch "$PREFIX/.nlohmann-$key.done"
fi

flock -u 9

# --- the game: the same CMake project, with Emscripten's toolchain (emcmake passes it) ----
t0=$SECONDS
mkdir -p "$ROOT/build"
LOG=$ROOT/build/web-configure.log
emcmake cmake --preset web -DFW_WEB_PREFIX="$PREFIX" >"$LOG" 2>&1 || { tail -n 30 "$LOG"; exit 1; }
cmake --build --preset web -j "$JOBS"
OUT=$ROOT/build/web
echo "web.sh: game built in $((SECONDS - t0)) s: $OUT/index.html"

if [ "$SERVE" -eq 1 ]; then
    echo "web.sh: serving on http://127.0.0.1:8080/ (Ctrl-C stops)"
    exec node "$ROOT/web/serve.mjs" "$OUT" 8080
fi
