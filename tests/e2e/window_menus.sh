#!/usr/bin/env bash
# The menus in the real window, by the keyboard alone, under a private Xvfb
# with a window manager:
#   - O on the title opens the options; the arrows and Return move through
#     them into the keys screen, where Left is given the A key;
#   - the game then steers left on A;
#   - P pauses into the pause menu, whose Options item opens the options
#     over the game; Esc leaves them and resumes;
#   - closing the window ends the game, and the settings file keeps the new
#     key;
#   - a picture of each screen is kept in OUTDIR/menus for a person to look at.
#
# usage: window_menus.sh SKYLANCE XSHOT OUTDIR

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh" "$@"
start_wm

# The item the trace names last for `screen`.
item_of() { grep "\"screen\":\"$1\"" "$TRACE" 2>/dev/null | tail -n 1 | sed -n 's/.*"item":"\([^"]*\)".*/\1/p'; }
item_is() { [ "$(item_of "$1")" = "$2" ]; }
# The screen the last menu line of the trace names.
last_screen() { grep '"screen":' "$TRACE" 2>/dev/null | tail -n 1 | sed -n 's/.*"screen":"\([^"]*\)".*/\1/p'; }
screen_is() { [ "$(last_screen)" = "$1" ]; }
# let_go  waits until the game has run two passes since a key went up. A
# release and the next press sent with nothing read between them would
# reach SDL as one key repeat (xdotool's events carry no time), which no
# player's keyboard sends; a busy machine can delay the game that long.
let_go() {
  local n
  n=$(passes)
  wait_for 10 passes_reach $((n + 2)) || fail "the game stopped running its passes"
}
# press KEY SCREEN ITEM  holds KEY until the trace says SCREEN's item is
# ITEM, then lets it go for a few passes, so that the next press is one.
press() {
  hold "$1" 10 item_is "$2" "$3" || fail "$1 did not bring $2 to '$3' (it is '$(item_of "$2")')"
  let_go
}
shot() { "$XSHOT" --window "$WIN" --out "$OUT/$1.png" >/dev/null || fail "cannot capture the window"; }
ship_x() { grep '"state":"playing"' "$TRACE" | grep -E '\]\}$' | tail -n 1 |
  sed -n 's/.*"class":"TJiki"[^}]*"x":\([-0-9.e+]*\).*/\1/p'; }

start_focused
press o options music_volume
shot options
for item in effects_volume fullscreen scale screen_shake keys; do press Down options "$item"; done
press Return keys up
press Down keys down
press Down keys left
press Return keys left:waiting
shot keys_waiting
press a keys left
shot keys
press Escape options keys
on_title() { tail -n 1 "$TRACE" | grep -q '"state":"title"}$'; }
hold Escape 10 on_title || fail "Esc did not leave the options"
let_go
say "O opened the options; Left was given A on the keys screen"

hold space 20 grep -q '"event":"start"' "$TRACE" || fail "Space did not start a game"
wait_for 20 grep -q '"frame":30,' "$TRACE" || fail "no frames after the start"
x0=$(ship_x)
moved_left() { [ "$(ship_x)" != "" ] && awk -v a="$(ship_x)" -v b="$x0" 'BEGIN { exit !(a < b - 20) }'; }
hold a 10 moved_left || fail "A did not steer the ship left (x $x0, then $(ship_x))"
say "A steers the ship left (x $x0 to $(ship_x))"

hold p 10 grep -q '"event":"pause"' "$TRACE" || fail "P did not pause"
let_go
press Down pause options
shot pause_menu
press Return options music_volume
grep "\"screen\":\"options\"" "$TRACE" | tail -n 1 | grep -q '"state":"paused"' || fail "the options over the pause are not paused"
shot options_over_pause
hold Escape 10 screen_is pause || fail "Esc did not leave the options for the pause menu"
let_go
hold Escape 10 grep -q '"event":"resume"' "$TRACE" || fail "Esc did not resume from the pause menu"
say "the pause menu opened the options over the game; Esc went back and resumed"

"$XSHOT" --window "$WIN" --close || fail "cannot ask the window to close"
ended_within 20
[ "$STATUS" -eq 0 ] || fail "closing the window ended skylance with status $STATUS"
grep -q '"event":"quit"' "$TRACE" || fail "closing the window did not end the game as quit does"
grep -q '^left = \["A", "Keypad 4"\]' "$XDG_CONFIG_HOME/skylance/settings.toml" ||
  fail "the settings file does not keep the new key: $(grep '^left' "$XDG_CONFIG_HOME/skylance/settings.toml")"
say "closed mid-game: the game ended as quit does, the settings file keeps left = A"
say "PASS"
