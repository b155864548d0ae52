#!/usr/bin/env bash
# Installs the Debian packages Tarnwick builds and runs with. Safe to run again:
# it only asks apt-get for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libglm-dev
  libimgui-dev libstb-dev fonts-dejavu-core
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev libboost-dev zlib1g-dev
  libsodium-dev libsqlite3-dev libpq-dev libpqxx-dev libcli11-dev
  postgresql python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgl1-mesa-dri libegl1 libgles2 mesa-utils
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
