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
#   - Esc on the title closes the game with status 0, but Esc held down before
#     the window had the focus does not;
#   - a window size larger than the screen opens no larger than the screen;
#   - without a sound card the game says so in one line at most.
#
# usage: window_comforts.sh SKYLANCE XSHOT OUTDIR

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh" "$@"
command -v xmessage >/dev/null || fail "xmessage is not installed (scripts/deps.sh installs it)"
start_wm

last_frame_no() { grep '"state":"playing"' "$TRACE" | grep -E '\]\}$' | tail -n 1 | sed -n 's/.*"frame":\([0-9]*\).*/\1/p'; }
geometry() { "$XSHOT" --window "$WIN" --geometry 2>/dev/null; }
has_geometry() { [ "$(geometry)" = "$1" ]; }
# exits_with STATUS SECS  the game ends within SECS with STATUS.
exits_with() {
  ended_within "$2"
  [ "$STATUS" -eq "$1" ] || fail "skylance exited with status $STATUS, want $1"
}

# --- Pause --------------------------------------------------------------------
start_focused
hold space 20 grep -q '"event":"start"' "$TRACE" || fail "Space did not start a game"
wait_for 20 grep -q '"frame":20,' "$TRACE" || fail "no frames after the start"

hold p 10 grep -q '"event":"pause"' "$TRACE" || fail "P did not pause the game"
# A pass presents its picture before the next one starts: once a second
# paused pass is traced, the pause screen is in the window.
wait_for 10 count_reaches '"state":"paused"' 2 || fail "the paused passes are not traced as paused"
frame=$(last_frame_no)
"$XSHOT" --window "$WIN" --out "$OUT/paused_a.png" >/dev/null || fail "cannot capture the window"
# Five paused passes later (a second: a pause looks at its inputs five
# times a second), the same picture and still no frame.
wait_for 10 count_reaches '"state":"paused"' $(($(count '"state":"paused"') + 5)) ||
  fail "the paused passes are not traced as paused"
"$XSHOT" --window "$WIN" --out "$OUT/paused_b.png" >/dev/null || fail "cannot capture the window"
cmp -s "$OUT/paused_a.png" "$OUT/paused_b.png" || fail "the picture changed while paused"
[ "$(last_frame_no)" = "$frame" ] || fail "frames ran while paused ($frame, then $(last_frame_no))"
# "Paused" is written in white over the dimmed frame, in the middle band.
pts=()
for y in $(seq 262 3 310); do for x in $(seq 390 2 500); do pts+=(--pixel "$x,$y"); done; done
white=$("$XSHOT" --png "$OUT/paused_a.png" "${pts[@]}" | while read -r _ c; do
  read -r r g b < <(rgb_of "$c")
  [ "$r" -ge 220 ] && [ "$g" -ge 220 ] && [ "$b" -ge 220 ] && echo w
done | wc -l)
[ "$white" -ge 20 ] || fail "no white \"Paused\" over the frame ($white pixels; see $OUT/paused_a.png)"
hold p 10 grep -q '"event":"resume"' "$TRACE" || fail "P did not resume the game"
wait_for 10 frames_reach $((frame + 1)) || fail "no frames after resuming"
say "P pauses (picture still, the pause screen shown, no frame) and P resumes"

# --- Focus ----------------------------------------------------------------------
xmessage -geometry 200x100+10+10 "another window" >/dev/null 2>&1 &
OTHER_PID=$!
other=""
# xmessage does not name its process on its window; its class says who it is.
find_other() { other=$(xdotool search --onlyvisible --class '^Xmessage$' 2>/dev/null | head -n 1); [ -n "$other" ]; }
wait_for 20 find_other || fail "the other window did not appear"
xdotool windowactivate "$other" 2>/dev/null
wait_for 10 count_reaches '"event":"pause"' 2 || fail "losing focus did not pause"
xdotool windowactivate --sync "$WIN" 2>/dev/null
# The focus coming back wakes the game at once; three passes on it has had
# every chance to resume by itself.
wait_for 10 passes_reach $(($(passes) + 3)) || fail "the game stopped running its passes"
[ "$(count '"event":"resume"')" -eq 1 ] || fail "the game resumed by itself when focus came back"
tail -n 1 "$TRACE" | grep -q '"state":"paused"' || fail "the game is not paused after focus came back"
stop_process "$OTHER_PID"
OTHER_PID=""
hold p 10 count_reaches '"event":"resume"' 2 || fail "P did not resume after the focus pause"
say "focus moved away pauses; it stays paused when focus returns"

# --- Fullscreen -----------------------------------------------------------------
screen=$(xdotool getdisplaygeometry | tr ' ' x)
hold F11 10 has_geometry "$screen" || fail "F11 did not make the window cover the $screen screen (it is $(geometry))"
"$XSHOT" --window "$WIN" --out "$OUT/fullscreen.png" >/dev/null
hold F11 10 has_geometry 800x640 || fail "F11 again did not bring back the 800x640 window (it is $(geometry))"
say "F11 covers the $screen screen and F11 again brings the window back"

# --- Screenshot -----------------------------------------------------------------
shot=""
find_shot() { shot=$(ls "$XDG_PICTURES_DIR"/Skylance/*.png 2>/dev/null | head -n 1); [ -n "$shot" ]; }
hold F12 10 find_shot || fail "F12 saved no PNG in $XDG_PICTURES_DIR/Skylance"
[ "$("$XSHOT" --png "$shot" --pixel 639,639)" = "639,639 #000000" ] || fail "the screenshot is not the 640 x 640 picture"
grep -qF "$shot" "$GAMELOG" || fail "the screenshot's path was not printed"
say "F12 saved $shot"

# --- Window size remembered, Esc on the title -------------------------------------
xdotool windowsize --sync "$WIN" 700 600 2>/dev/null
wait_for 10 has_geometry 700x600 || fail "could not resize the window"
# The game takes the new size in at its next pass.
wait_for 10 passes_reach $(($(passes) + 2)) || fail "the game stopped running its passes"
"$XSHOT" --window "$WIN" --close || fail "cannot ask the window to close"
exits_with 0 20
grep -q 'window_width = 700' "$XDG_CONFIG_HOME/skylance/settings.toml" 2>/dev/null ||
  fail "the window's size was not written to the settings file"
# No sound card here: one warning line at most, and no library's own chatter.
[ "$(grep -ci 'sound' "$GAMELOG")" -le 1 ] || fail "more than one line about sound"
grep -q '^ALSA lib' "$GAMELOG" && fail "the sound library's own errors reached the terminal"
start_focused
[ "$(geometry)" = "700x600" ] || fail "the window came back at $(geometry), not the 700x600 it was left at"
hold Escape 20 game_gone
exits_with 0 20
say "the window's size is remembered; Esc on the title exits with status 0"

# --- A key held before the focus came; a size larger than the screen ---------------
settings=$XDG_CONFIG_HOME/skylance/settings.toml
sed -i 's/^window_width = .*/window_width = 16384/; s/^window_height = .*/window_height = 16384/' "$settings"
# Escape held down before the window exists is someone else's press: the
# window getting the focus must not take it as Back and close the game.
xdotool keydown Escape
start_focused
wait_for 10 passes_reach $(($(passes) + 10)) || fail "with Escape held from before the focus, the game stopped"
xdotool keyup Escape
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
read -r win_w win_h < <(geometry | tr x ' ')
[ "$win_w" -le "$screen_w" ] && [ "$win_h" -le "$screen_h" ] ||
  fail "a 16384 x 16384 window from the settings opened at ${win_w}x$win_h on a ${screen_w}x$screen_h screen"
hold Escape 20 game_gone
exits_with 0 20
say "a key held before the focus is no press; a window larger than the screen opens at ${win_w}x$win_h"
say "PASS"
