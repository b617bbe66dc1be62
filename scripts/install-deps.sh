#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, and only the missing ones.
# Further packages named as arguments (for the optional tools, e.g. the fuzzers' clang) are
# installed the same way.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3
  libgtest-dev googletest libbenchmark-dev valgrind
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  clang libclang-rt-dev lld llvm clang-tidy clang-format
  wine wine64 libgl1-mesa-dri
  # DXVK, the second Direct3D 11 the program runs and is tested on, draws through Vulkan: Mesa's
  # software driver (lavapipe) and the loader, which Wine only recommends.
  mesa-vulkan-drivers libvulkan1
  xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-liberation libx11-dev
  python3-matplotlib
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
