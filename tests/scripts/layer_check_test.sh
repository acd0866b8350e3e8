#!/usr/bin/env bash
# The layer check passes on a tree that keeps the layers and fails, naming
# the file, on each kind of upward include.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/platform/engine/{core,presentation} "$tree"/platform/{input,framework} "$tree"/src "$tree"/app
echo '#include "platform/engine/core/object.h"' > "$tree/platform/engine/presentation/ok.h"
echo '#include "platform/framework/menus.h"' > "$tree/src/ok.h"
"$check" "$tree" >/dev/null || { echo "a tree that keeps the layers was refused"; exit 1; }
cases=(
  "platform/engine/core/a.h|platform/engine/presentation/sprites.h"
  "platform/engine/presentation/a.h|platform/framework/menus.h"
  "platform/input/a.cpp|platform/framework/menus.h"
  "platform/input/a.cpp|platform/engine/presentation/ui.h"
  "platform/framework/a.cpp|src/shell/startup.h"
  "src/a.cpp|app/runner.h"
)
for c in "${cases[@]}"; do
  file=${c%%|*} include=${c##*|}
  echo "#include \"$include\"" > "$tree/$file"
  if out=$("$check" "$tree"); then echo "upward include in $file passed"; exit 1; fi
  grep -q "$file" <<<"$out" || { echo "message does not name $file: $out"; exit 1; }
  rm "$tree/$file"
done
echo "layer check: ok"
