#!/usr/bin/env bash
# Installs what is missing, builds with ASan and UBSan, and runs every test: CTest's, the
# clang build's and the fuzz targets', the picture decoding under ThreadSanitizer, and
# last the browser build played in Chromium, WebKit and Firefox (scripts/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
# The clang build: the tests again, with float-cast-overflow among the checks; then the fuzz
# targets for a fixed count of inputs.
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang -j "$(nproc)"
bash scripts/fuzz.sh --runs 100000 replay picture particles
# The picture decoding again under ThreadSanitizer (builds only its own tests).
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
# The browser build, played in Chromium, WebKit and Firefox.
bash scripts/test-web.sh
