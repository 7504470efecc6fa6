#!/bin/sh
# Regenerate every asset into a temporary directory and compare with the committed ones
# (pictures by their pixels, sounds by their decoded audio): tools/assets/verify.py.
exec /usr/bin/python3 "$(dirname "$0")/verify.py" "$@"
