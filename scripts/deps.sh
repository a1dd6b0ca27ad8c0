#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Skylance
# need. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libtomlplusplus-dev
  fonts-ipafont-gothic fonts-dejavu-core
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool libx11-dev
  desktop-file-utils appstream openbox x11-utils groff-base
  # The sound generator encodes the music with libvorbisenc and checks it
  # with libvorbisfile; sox is for measuring and picturing what it made.
  libvorbis-dev sox
  # The game's sound: OpenAL Soft mixes (and renders headless through its
  # loopback device); libvorbisfile decodes the music.
  libopenal-dev
  # `make fuzz`: libFuzzer comes with clang, its runtime with libclang-rt.
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
