#!/bin/sh
# Regenerate assets/ and docs/contact_sheet.png.
exec /usr/bin/python3 "$(dirname "$0")/generate.py" "$@"
