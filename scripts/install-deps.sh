#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail
packages=(
  cmake g++ make
  nlohmann-json3-dev libglm-dev libfmt-dev libstb-dev libcli11-dev libbox2d-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev xvfb xauth
  fonts-dejavu-core
  vorbis-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
