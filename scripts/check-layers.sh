#!/usr/bin/env bash
# Fails when an include points up the layers. From the bottom:
#   platform/engine/core -> platform/engine/<features> -> platform/input
#   -> platform/framework -> src (the game layer) -> app
# Input sits on the engine core only; the engine's features on its core.
set -euo pipefail
# An optional argument names another tree to check (the layer test uses one).
cd "${1:-$(dirname "$0")/..}"
status=0
# check DIR PATTERN WHY: no file under DIR may include a path matching PATTERN.
check() {
  local dir=$1 pattern=$2 why=$3 hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "$dir" --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "layer violation ($why):"
    echo "$hits" | sed 's/^/  /'
    status=1
  fi
}
features='platform/engine/(presentation|animation|physics|audio|render|platform_io)/'
check platform/engine/core "$features|platform/(input|framework)/|src/|app/" "engine core includes a layer above it"
check platform/engine "platform/(input|framework)/|src/|app/" "engine includes input, framework, game or app"
check platform/input "$features|platform/framework/|src/|app/" "input includes the engine's features, framework, game or app"
check platform/framework "src/|app/" "framework includes game or app"
check src "app/" "game layer includes app"
if [ $status -eq 0 ]; then echo "layers: no include points up"; fi
exit $status
