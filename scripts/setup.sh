#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Non-interactive and idempotent: packages already present are left alone and
# the package lists are refreshed only when something has to be installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev nlohmann-json3-dev libconcurrentqueue-dev
  zlib1g-dev libminizip-dev libzstd-dev libxxhash-dev libstb-dev
  libimgui-dev libvulkan-volk-dev spirv-headers libvulkan-dev
  vulkan-validationlayers glslang-tools mesa-vulkan-drivers
  xvfb xauth zenity
  libxtst-dev
  clang libssl-dev
  spirv-tools
  libsquish-dev
  mold
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# The lists may be absent on a fresh machine; an install that fails on stale
# lists is retried once after a refresh.
if ! "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
