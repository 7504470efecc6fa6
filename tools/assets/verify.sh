#!/bin/sh
# Regenerate every asset into a temporary directory and compare with the committed
# ones, byte for byte. Exit 1 and list the differing files when they differ.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/generate.py" --out "$tmp/assets" --sheet "$tmp/contact_sheet.png" --web "$tmp/icons" >/dev/null
status=0
for f in "$tmp/assets"/* "$root/assets"/*; do
    name=$(basename "$f")
    if ! cmp -s "$tmp/assets/$name" "$root/assets/$name"; then
        echo "differs: assets/$name"
        status=1
    fi
done
for f in "$tmp/icons"/* "$root/web/icons"/*; do
    name=$(basename "$f")
    if ! cmp -s "$tmp/icons/$name" "$root/web/icons/$name"; then
        echo "differs: web/icons/$name"
        status=1
    fi
done
if ! cmp -s "$tmp/contact_sheet.png" "$root/docs/contact_sheet.png"; then
    echo "differs: docs/contact_sheet.png"
    status=1
fi
[ $status -eq 0 ] && echo "assets match the generator"
exit $status
