#!/usr/bin/env bash
# Installs the Debian 12 packages that one or more kinds of work need:
#
#   scripts/deps.sh run       building, running and installing the game
#   scripts/deps.sh test      what `make test` needs on top: GoogleTest, the
#                             X tools the window tests drive the game with,
#                             the validators the install test runs
#   scripts/deps.sh fuzz      clang and libFuzzer (`make fuzz`)
#   scripts/deps.sh bench     Google Benchmark and the window benchmark's
#                             X tools (`make bench`)
#   scripts/deps.sh assets    what remaking the pictures and sounds needs
#                             beyond building (`make assets`, `make sounds`)
#
# Every kind includes "run"; with no kind named, all of them. Quiet and quick
# when everything is already there; otherwise apt-get, through sudo when not
# root.
set -euo pipefail

run=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libcairo2-dev libpango1.0-dev libfontconfig-dev libtomlplusplus-dev
  fonts-ipafont-gothic fonts-dejavu-core
  # The game's sound: OpenAL Soft mixes (and renders headless through its
  # loopback device); libvorbisfile decodes the music. The sound generator
  # encodes it with libvorbisenc, from the same package.
  libopenal-dev libvorbis-dev
)
test=(
  googletest libgtest-dev
  # The window tests: a private X server, xdotool to press keys, xprop and
  # xmessage (x11-utils), a window manager; libx11 for xshot.
  xvfb xdotool x11-utils openbox libx11-dev
  # The install test's validators and the manual page's renderer.
  desktop-file-utils appstream groff-base
  # The loudness of a whole game's mix (EBU R128), as the sound tests weigh it.
  libebur128-dev
)
fuzz=(
  # libFuzzer comes with clang, its runtime with libclang-rt.
  clang libclang-rt-14-dev
)
bench=(
  libbenchmark-dev
  xvfb xdotool x11-utils openbox libx11-dev
)
assets=(
  # For measuring and picturing what the sound generator made; the
  # generator's own checks weigh loudness with libebur128.
  sox libebur128-dev
)

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(run test fuzz bench assets)
packages=("${run[@]}")
for kind in "${kinds[@]}"; do
  case $kind in
    run) ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    assets) packages+=("${assets[@]}") ;;
    *)
      echo "deps.sh: no such kind of work: $kind (run, test, fuzz, bench, assets)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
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
