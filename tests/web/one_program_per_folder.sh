#!/usr/bin/env bash
# A second cuewright on a data folder that one already uses says so, names
# where the first runs, and exits non-zero; the first keeps running.
set -euo pipefail
program="$1"
folder="$(mktemp -d)"
trap 'kill "$first" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$folder"' EXIT
"$program" --port 0 --data-dir "$folder" > "$folder/first.out" 2>&1 &
first=$!
for _ in $(seq 1 100); do
    grep -q "Press Ctrl-C" "$folder/first.out" 2>/dev/null && break
    sleep 0.1
done
address="$(grep -o 'http://[^ ]*' "$folder/first.out" | head -1)"
if "$program" --port 0 --data-dir "$folder" > "$folder/second.out" 2>&1; then
    echo "the second program started on a folder in use"; exit 1
fi
grep -q "another Cuewright is using the library" "$folder/second.out" || { cat "$folder/second.out"; exit 1; }
grep -qF "$address" "$folder/second.out" || { echo "the refusal does not name $address"; cat "$folder/second.out"; exit 1; }
kill -0 "$first"
echo "refused, naming $address"
