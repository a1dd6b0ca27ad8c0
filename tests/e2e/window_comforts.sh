#!/usr/bin/env bash
# The comforts of the window, under a private Xvfb with a window manager (as a
# player's desktop has one), driven with xdotool and read back with xshot:
#   - P pauses: no frame runs, the picture stays the same and shows the pause
#     screen; P again resumes;
#   - focus moved to another window pauses, and it stays paused when focus
#     comes back;
#   - F11 makes the window cover the screen, and F11 again brings it back;
#   - F12 saves the picture as a PNG in the pictures folder;
#   - the window's size is remembered in the settings file on exit;
#   - Esc on the title closes the game with status 0;
#   - without a sound card the game says so in one line at most.
#
# usage: window_comforts.sh SKYLANCE XSHOT OUTDIR
set -uo pipefail

SKYLANCE=${1:?usage: window_comforts.sh SKYLANCE XSHOT OUTDIR}
XSHOT=${2:?usage: window_comforts.sh SKYLANCE XSHOT OUTDIR}
OUT=${3:?usage: window_comforts.sh SKYLANCE XSHOT OUTDIR}

readonly TRACE=$OUT/comforts.jsonl
readonly GAMELOG=$OUT/comforts.log
XVFB_PID=""
WM_PID=""
OTHER_PID=""
GAME_PID=""
WIN=""

say() { echo "window_comforts: $*"; }
fail() {
  echo "window_comforts: FAIL: $*" >&2
  if [ -n "$WIN" ] && [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    "$XSHOT" --window "$WIN" --out "$OUT/comforts_failure.png" >/dev/null 2>&1 &&
      echo "window_comforts: the window as it was: $OUT/comforts_failure.png" >&2
  fi
  [ -s "$GAMELOG" ] && { echo "window_comforts: skylance said:" >&2; tail -n 20 "$GAMELOG" >&2; }
  exit 1
}
# Each process gets a few seconds to go, then is killed: a stuck one never
# hangs the test.
cleanup() {
  local p
  for p in "$GAME_PID" "$OTHER_PID" "$WM_PID" "$XVFB_PID"; do stop_process "$p"; done
  rm -f "$OUT/xvfb.displayfd"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
# shellcheck source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

for tool in Xvfb xdotool openbox xmessage; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
mkdir -p "$OUT"
rm -rf "$OUT/home" "$TRACE" "$GAMELOG" "$OUT"/comforts_*.png
# The player's folders, private to this test.
export HOME=$OUT/home XDG_CONFIG_HOME=$OUT/home/config XDG_DATA_HOME=$OUT/home/data
export XDG_PICTURES_DIR=$OUT/home/pictures
mkdir -p "$HOME"

start_xvfb "$OUT" || fail "could not start Xvfb (see $OUT/xvfb.log)"
openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
WM_PID=$!
wait_for 20 xdotool search --name . >/dev/null 2>&1
sleep 0.5
say "Xvfb on $DISPLAY with openbox"

start_game() {
  rm -f "$TRACE"
  ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "$SKYLANCE" --trace "$TRACE" "$@" >"$GAMELOG" 2>&1 &
  GAME_PID=$!
  wait_for 30 find_window || fail "no visible window named Skylance within 30 s"
  # The first passes come once the title is up.
  wait_for 30 grep -q '"pass":2[,}]' "$TRACE" || fail "the game does not run its passes"
  xdotool windowactivate --sync "$WIN" 2>/dev/null
}
find_window() {
  kill -0 "$GAME_PID" 2>/dev/null || fail "skylance exited before its window appeared"
  WIN=$(xdotool search --all --onlyvisible --pid "$GAME_PID" --name '^Skylance$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}
# A key as a player presses it: down, held for a few passes, up.
press() {
  xdotool keydown --window "$WIN" "$1"
  sleep 0.1
  xdotool keyup --window "$WIN" "$1"
}
count() { grep -c "$1" "$TRACE" 2>/dev/null; }
last_frame_no() { grep '"state":"playing"' "$TRACE" | grep -E '\]\}$' | tail -n 1 | sed -n 's/.*"frame":\([0-9]*\).*/\1/p'; }
geometry() { "$XSHOT" --window "$WIN" --geometry 2>/dev/null; }
exits_with() { # status secs
  wait_for "$2" bash -c "! kill -0 $GAME_PID 2>/dev/null" || fail "skylance still runs $2 s later"
  wait "$GAME_PID"
  local st=$?
  GAME_PID=""
  [ "$st" -eq "$1" ] || fail "skylance exited with status $st, want $1"
}

# --- Pause --------------------------------------------------------------------
start_game
xdotool keydown --window "$WIN" space
wait_for 20 grep -q '"event":"start"' "$TRACE"
ok=$?
xdotool keyup --window "$WIN" space
[ "$ok" -eq 0 ] || fail "Space did not start a game"
wait_for 20 bash -c "grep -q '\"frame\":20,' '$TRACE'" || fail "no frames after the start"

press p
wait_for 10 grep -q '"event":"pause"' "$TRACE" || fail "P did not pause the game"
sleep 0.3
frame=$(last_frame_no)
"$XSHOT" --window "$WIN" --out "$OUT/comforts_paused_a.png" >/dev/null || fail "cannot capture the window"
sleep 1
"$XSHOT" --window "$WIN" --out "$OUT/comforts_paused_b.png" >/dev/null || fail "cannot capture the window"
cmp -s "$OUT/comforts_paused_a.png" "$OUT/comforts_paused_b.png" || fail "the picture changed while paused"
[ "$(last_frame_no)" = "$frame" ] || fail "frames ran while paused ($frame, then $(last_frame_no))"
[ "$(count '"state":"paused"')" -ge 5 ] || fail "the paused passes are not traced as paused"
# "Paused" is written in white over the dimmed frame, in the middle band.
pts=()
for y in $(seq 262 3 310); do for x in $(seq 390 2 500); do pts+=(--pixel "$x,$y"); done; done
white=$("$XSHOT" --png "$OUT/comforts_paused_a.png" "${pts[@]}" | while read -r _ c; do
  read -r r g b < <(rgb_of "$c")
  [ "$r" -ge 220 ] && [ "$g" -ge 220 ] && [ "$b" -ge 220 ] && echo w
done | wc -l)
[ "$white" -ge 20 ] || fail "no white \"Paused\" over the frame ($white pixels; see $OUT/comforts_paused_a.png)"
press p
wait_for 10 grep -q '"event":"resume"' "$TRACE" || fail "P did not resume the game"
wait_for 10 bash -c "[ \$(grep '\"state\":\"playing\"' '$TRACE' | grep -cE '\\]\\}\$') -gt $frame ]" ||
  fail "no frames after resuming"
say "P pauses (picture still, the pause screen shown, no frame) and P resumes"

# --- Focus ----------------------------------------------------------------------
xmessage -geometry 200x100+10+10 "another window" >/dev/null 2>&1 &
OTHER_PID=$!
other=""
# xmessage does not name its process on its window; its class says who it is.
find_other() { other=$(xdotool search --onlyvisible --class '^Xmessage$' 2>/dev/null | head -n 1); [ -n "$other" ]; }
wait_for 20 find_other || fail "the other window did not appear"
xdotool windowactivate "$other" 2>/dev/null
wait_for 10 bash -c "[ \$(grep -c '\"event\":\"pause\"' '$TRACE') -ge 2 ]" || fail "losing focus did not pause"
xdotool windowactivate --sync "$WIN" 2>/dev/null
sleep 0.5
[ "$(count '"event":"resume"')" -eq 1 ] || fail "the game resumed by itself when focus came back"
tail -n 1 "$TRACE" | grep -q '"state":"paused"' || fail "the game is not paused after focus came back"
stop_process "$OTHER_PID"
OTHER_PID=""
press p
wait_for 10 bash -c "[ \$(grep -c '\"event\":\"resume\"' '$TRACE') -ge 2 ]" || fail "P did not resume after the focus pause"
say "focus moved away pauses; it stays paused when focus returns"

# --- Fullscreen -----------------------------------------------------------------
screen=$(xdotool getdisplaygeometry | tr ' ' x)
press F11
wait_for 10 bash -c "[ \"\$('$XSHOT' --window $WIN --geometry 2>/dev/null)\" = '$screen' ]" ||
  fail "F11 did not make the window cover the $screen screen (it is $(geometry))"
"$XSHOT" --window "$WIN" --out "$OUT/comforts_fullscreen.png" >/dev/null
press F11
wait_for 10 bash -c "[ \"\$('$XSHOT' --window $WIN --geometry 2>/dev/null)\" = 800x640 ]" ||
  fail "F11 again did not bring back the 800x640 window (it is $(geometry))"
say "F11 covers the $screen screen and F11 again brings the window back"

# --- Screenshot -----------------------------------------------------------------
press F12
shot=""
find_shot() { shot=$(ls "$XDG_PICTURES_DIR"/Skylance/*.png 2>/dev/null | head -n 1); [ -n "$shot" ]; }
wait_for 10 find_shot || fail "F12 saved no PNG in $XDG_PICTURES_DIR/Skylance"
[ "$("$XSHOT" --png "$shot" --pixel 639,639)" = "639,639 #000000" ] || fail "the screenshot is not the 640 x 640 picture"
grep -qF "$shot" "$GAMELOG" || fail "the screenshot's path was not printed"
say "F12 saved $shot"

# --- Window size remembered, Esc on the title -------------------------------------
xdotool windowsize --sync "$WIN" 700 600 2>/dev/null
wait_for 10 bash -c "[ \"\$('$XSHOT' --window $WIN --geometry 2>/dev/null)\" = 700x600 ]" || fail "could not resize the window"
sleep 0.3
"$XSHOT" --window "$WIN" --close || fail "cannot ask the window to close"
exits_with 0 20
grep -q 'window_width = 700' "$XDG_CONFIG_HOME/skylance/settings.toml" 2>/dev/null ||
  fail "the window's size was not written to the settings file"
# No sound card here: one warning line at most, and no library's own chatter.
[ "$(grep -ci 'sound' "$GAMELOG")" -le 1 ] || fail "more than one line about sound"
grep -q '^ALSA lib' "$GAMELOG" && fail "the sound library's own errors reached the terminal"
start_game
[ "$(geometry)" = "700x600" ] || fail "the window came back at $(geometry), not the 700x600 it was left at"
press Escape
exits_with 0 20
say "the window's size is remembered; Esc on the title exits with status 0"
say "PASS"
