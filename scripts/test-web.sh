#!/usr/bin/env bash
# The browser test: builds the web version (scripts/web.sh), installs Debian's Chromium
# and playwright-core (web/tools) if missing, and plays the game on a phone, a tablet and
# a landscape screen (web/check.mjs), after checking that the seeded draws are the desktop's.
# Screenshots and logs go to build/web-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh
bash scripts/install-deps.sh chromium
if [ ! -d web/tools/node_modules/playwright-core ] ||
    ! cmp -s web/tools/package-lock.json web/tools/node_modules/.package-lock.json; then
    (cd web/tools && npm ci --no-audit --no-fund --loglevel=error)
fi
# The seeded draws in the browser's C++ library against the desktop's pinned table.
NODE_PATH=/usr/share/nodejs cmake --build --preset web --target fwrandomdraws
node --no-experimental-fetch build/web/web/fwrandomdraws.js
node web/check.mjs "$@"
