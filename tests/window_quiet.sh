#!/bin/sh
# The window build on a virtual display: a clean start prints nothing; with --verbose it
# prints the platform's line first and then the debug log.
#   sh tests/window_quiet.sh XVFB_RUN FROSTWICK
set -u
xvfb=$1 bin=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$xvfb" -a sh -c "timeout -s TERM 4 '$bin' >'$dir/quiet' 2>&1; timeout -s TERM 4 '$bin' --verbose >'$dir/verbose' 2>&1"
fail=0
if [ -s "$dir/quiet" ]; then
    echo "a clean start printed:"; cat "$dir/quiet"; fail=1
fi
if [ "$(head -n 1 "$dir/verbose")" != "D/main: Frostwick native entry" ] ||
    ! grep -qx 'Tovin(tempScreenSize Height 1024.000000)' "$dir/verbose"; then
    echo "--verbose did not print the debug log:"; cat "$dir/verbose"; fail=1
fi
exit $fail
