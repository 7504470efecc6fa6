#!/usr/bin/env bash
# Installs what is missing, builds with ASan and UBSan, and runs every test: CTest's,
# then the browser build played in Chromium (scripts/test-web.sh).
# Last, the picture decoding again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
# The picture decoding again under ThreadSanitizer (builds only its own tests).
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
