#!/usr/bin/env bash
# The browser test: builds the web version (scripts/web.sh), installs what is missing (Debian's
# chromium, webkit2gtk-driver, firefox-esr and pulseaudio; playwright-core, ws and seedrandom in
# web/tools) and plays the game in three engines: Chromium on a phone, a tablet and a landscape
# screen (web/check.mjs), WebKit (web/check-webkit.mjs) and Firefox (web/check-firefox.mjs);
# beside them the monkey plays a minute on the phone (web/monkey.mjs) and a short run of the
# phone benchmark (web/bench.mjs --smoke) keeps it working. They run at once where the machine
# has two cores for each, else in turns.
#   bash scripts/test-web.sh [--only chromium|webkit|firefox|phone|tablet|landscape|faults|update|bench]
#   bash scripts/test-web.sh --only monkey [--seed N] [--seconds S]
# First it checks that the seeded draws are the desktop's. Screenshots and logs go to
# build/web-check/. Exit 0 when every engine passed.
set -euo pipefail
cd "$(dirname "$0")/.."

only=""
case "${1:-}" in
"") ;;
--only) only=${2:-}; shift 2 || shift ;;
-h | --help) sed -n 2,12p "$0"; exit 0 ;;
*) echo "test-web.sh: unknown option '$1'" >&2; exit 2 ;;
esac
monkey_args=("$@")
if [ ${#monkey_args[@]} -gt 0 ] && [ "$only" != monkey ]; then
    echo "test-web.sh: unknown option '${monkey_args[0]}' (--seed and --seconds go with --only monkey)" >&2
    exit 2
fi
case "$only" in
"") engines=(chromium webkit firefox monkey bench) ;;
chromium | webkit | firefox | monkey | bench) engines=("$only") ;;
phone | tablet | landscape | faults | update) engines=(chromium) ;;
*) echo "test-web.sh: --only takes chromium, webkit, firefox, monkey, bench, phone, tablet, landscape, faults or update" >&2; exit 2 ;;
esac

declare -A PACKAGES=([chromium]=chromium [webkit]=webkit2gtk-driver [firefox]="firefox-esr pulseaudio" [monkey]=chromium [bench]=chromium)
declare -A RUNNER=([chromium]=web/check.mjs [webkit]=web/check-webkit.mjs [firefox]=web/check-firefox.mjs [monkey]=web/monkey.mjs [bench]=web/bench.mjs)

bash scripts/web.sh
packages=()
for e in "${engines[@]}"; do read -ra p <<<"${PACKAGES[$e]}"; packages+=("${p[@]}"); done
bash scripts/install-deps.sh "${packages[@]}"
if [ ! -d web/tools/node_modules/playwright-core ] || [ ! -d web/tools/node_modules/ws ] ||
    [ ! -d web/tools/node_modules/seedrandom ] ||
    ! cmp -s web/tools/package-lock.json web/tools/node_modules/.package-lock.json; then
    (cd web/tools && npm ci --no-audit --no-fund --loglevel=error)
fi
# The seeded draws in the browser's C++ library against the desktop's pinned table.
NODE_PATH=/usr/share/nodejs cmake --build --preset web --target fwrandomdraws
node --no-experimental-fetch build/web/web/fwrandomdraws.js

# Each engine in its own process; an interrupted test stops them, and they stop what they started.
declare -A ENGINE=()
stop() {
    trap - TERM INT HUP
    for pid in "${!ENGINE[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait || true
}
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
trap 'stop; exit 129' HUP
mkdir -p build/web-check
t0=$SECONDS
# A browser is busy on about two cores: on a small machine the engines take turns (all at
# once on two cores, WebKit's clock barely moves), the longest first.
slots=$(($(nproc) / 2))
[ "$slots" -ge 1 ] || slots=1
waiting=("${engines[@]}")
start_next() {
    local e=${waiting[0]}
    waiting=("${waiting[@]:1}")
    local args=()
    if [ "$e" = chromium ] && [ -n "$only" ] && [ "$only" != chromium ]; then args=(--only "$only"); fi
    if [ "$e" = monkey ]; then args=("${monkey_args[@]}"); fi
    if [ "$e" = bench ]; then args=(--smoke); fi
    node "${RUNNER[$e]}" "${args[@]}" > >(tee "build/web-check/$e.out") 2>&1 &
    ENGINE[$!]=$e
}
failed=()
while [ ${#ENGINE[@]} -gt 0 ] || [ ${#waiting[@]} -gt 0 ]; do
    while [ ${#waiting[@]} -gt 0 ] && [ ${#ENGINE[@]} -lt "$slots" ]; do start_next; done
    rc=0
    wait -n -p pid "${!ENGINE[@]}" || rc=$?
    e=${ENGINE[$pid]}
    unset "ENGINE[$pid]"
    if [ "$rc" -eq 0 ]; then
        echo "test-web: $e passed after $((SECONDS - t0)) s"
    else
        echo "test-web: $e FAILED (exit $rc) after $((SECONDS - t0)) s; see build/web-check/"
        grep -h 'FAILED' "build/web-check/$e.out" | sed "s/^/test-web:   $e: /" || true
        failed+=("$e")
    fi
done
trap - TERM INT HUP
if [ ${#failed[@]} -gt 0 ]; then
    echo "test-web: failed in ${failed[*]}"
    exit 1
fi
echo "test-web: passed in ${engines[*]} in $((SECONDS - t0)) s"
