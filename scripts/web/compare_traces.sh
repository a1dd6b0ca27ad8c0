#!/usr/bin/env bash
# Runs the same headless command lines through the desktop program and the
# WebAssembly one (under node), or through two desktop programs (the build
# before a change and the build after it), and compares what they wrote
# byte for byte:
# traces, recordings, standard output, exit status, and the screenshots
# (pixel by pixel too, when the bytes differ).
#
#   scripts/web/compare_traces.sh NATIVE_BINARY WASM_JS [OUT]
#   scripts/web/compare_traces.sh BEFORE_BINARY AFTER_BINARY [OUT]
#
# A second side that is a program rather than a .js file runs as one: the
# golden runs that hold a change to the frame path to the build before it.
# OUT (default: a temporary folder, removed afterwards) keeps both sides'
# files in OUT/native and OUT/wasm. The runs: a whole game on the autopilot
# (tests/data/web/pilot.txt), keys that end games and go back to the title
# (short.txt, every frame drawn), a joystick run (joy.txt), the menus and
# their texts (menus.txt: the options, keys, practice and pause screens; the
# settings file it writes is compared too), the attract demo, the
# autopilot's recording played back, and --verify of the attract demo and of
# a recording the sanitizer build made. --audio is left out: node has no
# OpenAL. Exits 1 when anything differs.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
data=$root/tests/data/web

die() { printf 'compare_traces: error: %s\n' "$*" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || die "usage: compare_traces.sh NATIVE_BINARY WASM_JS [OUT]"
native=$(realpath "$1") || die "no such program: $1"
wasm=$(realpath "$2") || die "no such file: $2"
[ -x "$native" ] || die "not a program: $1"
[ -f "$wasm" ] || die "no such file: $2"
case $wasm in
  *.js) command -v node >/dev/null || die "node is missing (Debian package nodejs)" ;;
  *) [ -x "$wasm" ] || die "not a program: $2" ;;
esac
if [ $# -eq 3 ]; then
  out=$3
  mkdir -p "$out" || die "cannot make $out"
  out=$(cd "$out" && pwd)
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
rm -rf "$out/native" "$out/wasm"
mkdir -p "$out/native" "$out/wasm"

shots() { local f; for f in "$@"; do printf -- '--screenshot %s ' "$f"; done; }

# name|arguments (files relative to the run's folder; DATA and ROOT stand for
# the test data and the source tree).
runs=(
  "pilot|--headless --input DATA/pilot.txt --trace pilot.trace --record pilot.rec $(shots 0:p0.png 100:p100.png 2009:p2009.png 2010:p2010.png 5000:p5000.png 10956:p10956.png 12000:p12000.png)"
  "short|--headless --input DATA/short.txt --trace short.trace --draw-every-frame $(shots 1:s1.png 50:s50.png 51:s51.png 300:s300.png 1500:s1500.png 3333:s3333.png 5999:s5999.png)"
  "joy|--headless --input DATA/joy.txt --trace joy.trace --record joy.rec $(shots 3001:j3001.png 30000:j30000.png)"
  "menus|--headless --input DATA/menus.txt --config menus.toml --trace menus.trace $(shots 20:m20.png 35:m35.png 40:m40.png 46:m46.png 60:m60.png 78:m78.png 84:m84.png 137:m137.png 143:m143.png 186:m186.png)"
  "attract|--headless --attract --frames 7000 --trace attract.trace $(shots 1501:a1501.png 1502:a1502.png 4000:a4000.png)"
  "replay|--headless --input pilot.rec --trace replay.trace"
  "verify_demo|--verify ROOT/assets/demo/demo.txt"
  "verify_san|--verify ROOT/tests/data/recorded_by_sanitizer_build.txt"
)

# run SIDE NAME ARGS...: one command line on one side, in its folder; the
# seconds it took go to NAME.time.
run() {
  local side=$1 name=$2; shift 2
  local start=$SECONDS
  (
    cd "$out/$side" || exit 2
    if [ "$side" = native ]; then
      "$native" "$@"
    elif [ "${wasm%.js}" = "$wasm" ]; then
      "$wasm" "$@"
    else
      NODE_PATH=/usr/share/nodejs node --no-experimental-fetch "$wasm" "$@"
    fi
  ) >"$out/$side/$name.out" 2>"$out/$side/$name.err"
  echo $? >"$out/$side/$name.rc"
  echo $((SECONDS - start)) >"$out/$side/$name.time"
}

for entry in "${runs[@]}"; do
  name=${entry%%|*}
  args=${entry#*|}
  args=${args//DATA/$data}
  args=${args//ROOT/$root}
  # shellcheck disable=SC2086 # the arguments are words, none with a space
  run native "$name" $args
  # shellcheck disable=SC2086
  run wasm "$name" $args
  printf '%-12s ran: native %ss, wasm %ss\n' "$name" "$(cat "$out/native/$name.time")" "$(cat "$out/wasm/$name.time")"
done

# A recording's first line says when it was made.
for f in "$out"/native/*.rec "$out"/wasm/*.rec; do
  [ -f "$f" ] && sed -i 1d "$f"
done

same=0 differ=0
for a in "$out"/native/*; do
  f=$(basename "$a")
  case $f in *.time) continue ;; esac
  b=$out/wasm/$f
  if [ ! -f "$b" ]; then
    printf 'DIFFER  %s: only the native run wrote it\n' "$f"; differ=$((differ + 1)); continue
  fi
  if cmp -s "$a" "$b"; then
    printf 'same    %s (%s bytes)\n' "$f" "$(stat -c %s "$a")"; same=$((same + 1)); continue
  fi
  differ=$((differ + 1))
  case $f in
    *.png)
      printf 'DIFFER  %s: %s\n' "$f" "$(python3 "$here/png_diff.py" "$a" "$b")" ;;
    *)
      line=$(cmp "$a" "$b" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
      printf 'DIFFER  %s: first at line %s\n' "$f" "${line:-?}"
      if [ -n "$line" ]; then
        printf '   native: %s\n' "$(sed -n "${line}p" "$a" | cut -c1-300)"
        printf '   wasm:   %s\n' "$(sed -n "${line}p" "$b" | cut -c1-300)"
      fi ;;
  esac
done
for b in "$out"/wasm/*; do
  f=$(basename "$b")
  [ -e "$out/native/$f" ] || { printf 'DIFFER  %s: only the wasm run wrote it\n' "$f"; differ=$((differ + 1)); }
done
printf '%d files the same, %d differ\n' "$same" "$differ"
[ "$differ" -eq 0 ]
