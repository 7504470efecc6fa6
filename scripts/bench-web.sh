#!/usr/bin/env bash
# The browser benchmark for a cheap phone: builds the web version (scripts/web.sh), installs
# what is missing (Debian's chromium; playwright-core and ws in web/tools) and plays the build
# from the splash to the decorated cake in Chromium's phone over 10 Mbit/s at each CPU
# throttle (web/bench.mjs), printing one table of figures. Nothing is asserted on them.
#   bash scripts/bench-web.sh [--runs N] [--throttle 1,4,6] [--until SCENE] [--jobs J] [--smoke]
# Exit 0 when every run played through; the figures also go to build/web-check/bench.json.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in -h | --help) sed -n 2,7p "$0"; exit 0 ;; esac
bash scripts/web.sh
bash scripts/install-deps.sh chromium
if [ ! -d web/tools/node_modules/playwright-core ] || [ ! -d web/tools/node_modules/ws ] ||
    ! cmp -s web/tools/package-lock.json web/tools/node_modules/.package-lock.json; then
    (cd web/tools && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node web/bench.mjs "$@"
