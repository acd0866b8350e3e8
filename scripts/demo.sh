#!/usr/bin/env bash
# Builds the runner (optimised) and plays the demo game headless with its
# input script, printing a readable summary of what happened: the dialogue
# choice picked, every hit and miss at the whack-a-fox cabinet, and the
# result the cabinet wrote to local variable 2.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target vellquarin
# A fresh data directory each time, so earlier runs' saves and settings don't change this one.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
./build/default/vellquarin run scenes/demo/game.json --input scenes/demo/play.input --seconds 28 --seed 1 --data-dir "$data" "$@"
