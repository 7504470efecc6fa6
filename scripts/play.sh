#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it in a window.
# Extra arguments go to the game (e.g. --screen 640x1136).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target frostwick
exec ./build/release/frostwick "$@"
