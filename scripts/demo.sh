#!/usr/bin/env bash
# Builds the runner (optimised) and plays the demo game headless with its
# input script, printing a readable summary of what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target vellquarin
exec ./build/default/vellquarin run scenes/demo/game.json --input scenes/demo/walk.input --seconds 10 --seed 1 "$@"
