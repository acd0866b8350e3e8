#!/usr/bin/env bash
# Makes the README's animation the way a bug report would: plays the demo in
# a window on a virtual display (its playthrough script standing in for a
# person), records the session, replays the recording headless, checks that
# the replay's report equals the player's, and renders the recording as an
# animated PNG (docs/demo-session.png).
set -euo pipefail
cd "$(dirname "$0")/.."
B=./build/default/vellquarin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_AUDIODRIVER=dummy xvfb-run -a "$B" play scenes/demo/game.json --seconds 24 --input scenes/demo/play.input \
  --record "$work/session.input" --report "$work/played.json" --data-dir "$work/played"
"$B" run scenes/demo/game.json --input "$work/session.input" --report "$work/replayed.json" --data-dir "$work/replayed"
cmp "$work/played.json" "$work/replayed.json"
"$B" render scenes/demo/game.json --input "$work/session.input" --every 30 --apng docs/demo-session.png \
  --apng-width 320 --data-dir "$work/rendered"
