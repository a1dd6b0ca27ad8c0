#!/usr/bin/env bash
# The window game under faults from its desktop, on a private Xvfb with a
# window manager, driven with xdotool and read back with xshot:
#   - minimised mid-game it pauses; restored, it shows its picture again at
#     its size and resumes on P;
#   - squeezed to 1 x 1 and given its size back it plays on and shows the
#     picture as a centred square again;
#   - SIGTERM and SIGINT close it as its close button does: status 0 and the
#     window's size written to the settings file;
#   - the X server killed under it ends it with one line and status 1, no
#     crash and no sanitizer report.
#
# usage: window_faults.sh SKYLANCE XSHOT OUTDIR
set -uo pipefail

SKYLANCE=${1:?usage: window_faults.sh SKYLANCE XSHOT OUTDIR}
XSHOT=${2:?usage: window_faults.sh SKYLANCE XSHOT OUTDIR}
OUT=${3:?usage: window_faults.sh SKYLANCE XSHOT OUTDIR}

readonly TRACE=$OUT/faults.jsonl
readonly GAMELOG=$OUT/faults.log
XVFB_PID=""
WM_PID=""
GAME_PID=""
WIN=""

say() { echo "window_faults: $*"; }
fail() {
  echo "window_faults: FAIL: $*" >&2
  if [ -n "$WIN" ] && [ -n "$GAME_PID" ] && process_alive "$GAME_PID"; then
    "$XSHOT" --window "$WIN" --out "$OUT/faults_failure.png" >/dev/null 2>&1 &&
      echo "window_faults: the window as it was: $OUT/faults_failure.png" >&2
  fi
  [ -s "$GAMELOG" ] && { echo "window_faults: skylance said:" >&2; tail -n 20 "$GAMELOG" >&2; }
  exit 1
}
# Each process gets a few seconds to go, then is killed: a stuck one never
# hangs the test.
cleanup() {
  local p
  for p in "$GAME_PID" "$WM_PID" "$XVFB_PID"; do stop_process "$p"; done
  rm -f "$OUT/xvfb.displayfd"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
# shellcheck source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

for tool in Xvfb xdotool openbox; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
mkdir -p "$OUT"
rm -rf "$OUT/faults_home" "$TRACE" "$GAMELOG" "$OUT"/faults_*.png
# The player's folders, private to this test.
export HOME=$OUT/faults_home XDG_CONFIG_HOME=$OUT/faults_home/config XDG_DATA_HOME=$OUT/faults_home/data
mkdir -p "$HOME"
readonly SETTINGS=$XDG_CONFIG_HOME/skylance/settings.toml

start_display() {
  start_xvfb "$OUT" || fail "could not start Xvfb (see $OUT/xvfb.log)"
  openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 20 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
    fail "openbox did not start"
  sleep 0.5
}
find_window() {
  process_alive "$GAME_PID" || fail "skylance exited before its window appeared"
  WIN=$(xdotool search --all --onlyvisible --pid "$GAME_PID" --name '^Skylance$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}
# A background job of a script starts with SIGINT ignored, and SDL leaves an
# ignored signal alone; the game is started as from a terminal instead.
start_game() {
  rm -f "$TRACE"
  ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" env --default-signal=INT,TERM \
    "$SKYLANCE" --trace "$TRACE" >"$GAMELOG" 2>&1 &
  GAME_PID=$!
  wait_for 30 find_window || fail "no visible window named Skylance within 30 s"
  wait_for 30 grep -q '"pass":2[,}]' "$TRACE" || fail "the game does not run its passes"
  xdotool windowactivate --sync "$WIN" 2>/dev/null
}
press() {
  xdotool keydown --window "$WIN" "$1"
  sleep 0.1
  xdotool keyup --window "$WIN" "$1"
}
count() { grep -c "$1" "$TRACE" 2>/dev/null; }
frames() { grep '"state":"playing"' "$TRACE" | grep -cE '\]\}$'; }
geometry() { "$XSHOT" --window "$WIN" --geometry 2>/dev/null; }
has_geometry() { [ "$(geometry)" = "$1" ]; }
# The program's end within `secs`; sets STATUS (the exit status, or 128 +
# the signal that ended it).
STATUS=""
ended_within() {
  wait_for "$1" bash -c "! kill -0 $GAME_PID 2>/dev/null" || fail "skylance still runs $1 s later"
  wait "$GAME_PID"
  STATUS=$?
  GAME_PID=""
}
no_sanitizer_report() {
  ! grep -qE 'AddressSanitizer|LeakSanitizer|runtime error' "$GAMELOG" || fail "$1: the sanitizers reported"
}
# Pixels of an 800 x 640 window: the bands beside the square black, and the
# square showing something (the game's sky is never all black).
picture_at_800x640() {
  local pix xy color lit=0
  has_geometry 800x640 || return 1
  pix=$("$XSHOT" --window "$WIN" --pixel 5,5 --pixel 40,320 --pixel 795,635 --pixel 760,320 \
    --pixel 200,200 --pixel 400,320 --pixel 600,500 --pixel 300,600 2>/dev/null) || return 1
  while read -r xy color; do
    case $xy in
      5,5 | 40,320 | 795,635 | 760,320) [ "$color" = "#000000" ] || return 1 ;;
      *) [ "$color" = "#000000" ] || lit=$((lit + 1)) ;;
    esac
  done <<<"$pix"
  [ "$lit" -ge 3 ]
}

start_display
say "Xvfb on $DISPLAY with openbox"

# --- Minimised and restored ---------------------------------------------------
start_game
xdotool keydown --window "$WIN" space
wait_for 20 grep -q '"event":"start"' "$TRACE"
ok=$?
xdotool keyup --window "$WIN" space
[ "$ok" -eq 0 ] || fail "Space did not start a game"
wait_for 20 bash -c "grep -q '\"frame\":10,' '$TRACE'" || fail "no frames after the start"

xdotool windowminimize --sync "$WIN" 2>/dev/null || fail "cannot minimise the window"
wait_for 10 grep -q '"event":"pause"' "$TRACE" || fail "minimising did not pause the game"
sleep 0.3
n=$(frames)
sleep 1
[ "$(frames)" = "$n" ] || fail "frames ran while minimised ($n, then $(frames))"
process_alive "$GAME_PID" || fail "skylance ended while minimised"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowmap --sync "$WIN" 2>/dev/null
wait_for 10 picture_at_800x640 || fail "restored, the window does not show its picture at 800x640 (it is $(geometry))"
[ "$(count '"event":"resume"')" -eq 0 ] || fail "the game resumed by itself when restored"
press p
wait_for 10 bash -c "[ \$(grep '\"state\":\"playing\"' '$TRACE' | grep -cE '\\]\\}\$') -gt $n ]" ||
  fail "P did not resume the game after it was restored"
say "minimised, the game pauses; restored, it shows its picture and resumes on P"

# --- Squeezed to a pixel and back ----------------------------------------------
got=()
for size in "1 1" "1 300" "300 1"; do
  # shellcheck disable=SC2086  # two numbers
  xdotool windowsize --sync "$WIN" $size 2>/dev/null
  sleep 0.5
  process_alive "$GAME_PID" || fail "skylance ended when its window was made ${size/ /x}"
  got+=("$(geometry)")
done
[ "${got[0]}" = 1x1 ] || fail "the window could not be made 1x1 (it is ${got[0]})"
n=$(count '"pass":')
sleep 0.5
[ "$(count '"pass":')" -gt "$n" ] || fail "the passes stopped in the squeezed window"
xdotool windowsize --sync "$WIN" 800 640 2>/dev/null
wait_for 10 picture_at_800x640 || fail "given its size back, the window does not show its picture (it is $(geometry))"
"$XSHOT" --window "$WIN" --out "$OUT/faults_restored.png" >/dev/null 2>&1
no_sanitizer_report "squeezed"
say "squeezed to ${got[*]} it plays on; at 800x640 again the picture is back"

# --- SIGTERM and SIGINT ------------------------------------------------------------
for sig in TERM INT; do
  if [ "$sig" = TERM ]; then w=700 h=600; else w=650 h=500; fi
  [ "$sig" = TERM ] || start_game
  xdotool windowsize --sync "$WIN" "$w" "$h" 2>/dev/null
  wait_for 10 has_geometry "${w}x$h" || fail "could not make the window ${w}x$h"
  sleep 0.3
  kill -s "$sig" "$GAME_PID"
  ended_within 20
  [ "$STATUS" -eq 0 ] || fail "SIG$sig ended skylance with status $STATUS, want 0"
  grep -q "window_width = $w" "$SETTINGS" 2>/dev/null ||
    fail "SIG$sig: the window's width $w was not written to the settings file"
  no_sanitizer_report "SIG$sig"
  say "SIG$sig closes the game with status 0 and its size saved (${w}x$h)"
done

# --- The X server going away ---------------------------------------------------------
start_game
[ "$(geometry)" = "650x500" ] || fail "the window came back at $(geometry), not the 650x500 it was left at"
before=$(wc -l <"$GAMELOG")
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
ended_within 20
said=$(tail -n +$((before + 1)) "$GAMELOG")
[ "$STATUS" -eq 1 ] || fail "with the X server gone skylance ended with status $STATUS, want 1"
[ "$(grep -c . <<<"$said")" -eq 1 ] || fail "with the X server gone skylance said $(grep -c . <<<"$said") lines, want 1: $said"
grep -q 'lost the connection to the display' <<<"$said" || fail "the line does not say the display was lost: $said"
no_sanitizer_report "X server gone"
stop_process "$WM_PID"
WM_PID=""
say "the X server killed: one line ($said), status 1"
say "PASS"
