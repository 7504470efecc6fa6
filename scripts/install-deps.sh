#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the asset tools need, and any
# named as arguments.
# Idempotent: does nothing (quickly) when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-mixer-dev libmpg123-dev
  libpugixml-dev nlohmann-json3-dev libpng-dev libwebp-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  xvfb xauth
  python3-pil python3-numpy sox libsox-fmt-mp3 lame espeak-ng fonts-dejavu-core pngquant zopfli
)

# Extra packages may be named on the command line (e.g. chromium for the browser test).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
