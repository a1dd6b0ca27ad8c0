#!/usr/bin/env bash
# The game in its real window, under a private Xvfb, seen from outside as a
# player sees it: the title fills the centred square with black bands beside
# it, Space starts a game, a held arrow steers the ship 4 px a frame and
# stops when released, the game frame shows the score line and the hit-point
# bar, a resized window still shows one centred square, and closing the window
# ends the program with status 0.
#
# usage: window_e2e.sh SKYLANCE XSHOT OUTDIR
# The captures (title.png, game.png, resized.png, and failure.png when a check
# fails) and the game's trace and output are left in OUTDIR/e2e for inspection.

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh" "$@"

# The square of an 800 x 640 window starts at x = 80.
readonly SQ=80

# --- Pixel helpers ----------------------------------------------------------
# Sets PIX to "X,Y #RRGGBB" lines for the window's pixels at the given X,Y
# points; fails, leaving PIX empty, when the window cannot be read whole.
PIX=""
grab() {
  local args=() p
  for p in "$@"; do args+=(--pixel "$p"); done
  PIX=$("$XSHOT" --window "$WIN" "${args[@]}" 2>/dev/null) && [ "$(wc -l <<<"$PIX")" -eq $# ] && return 0
  PIX=""
  return 1
}
# Cyan drawn at 0.7 over anything: green and blue high, red low.
is_cyanish() {
  local r g b
  read -r r g b < <(rgb_of "$1")
  [ "$g" -ge 160 ] && [ "$b" -ge 160 ] && [ "$r" -le 100 ]
}

# --- The title as the game draws it without a window ------------------------
"$SKYLANCE" --headless --frames 0 --screenshot "0:$OUT/title_headless.png" >"$GAMELOG" 2>&1 ||
  fail "the headless run could not save the title picture"

# A grid over the picture, away from its black last row and column.
GRID=()
for y in 8 88 168 248 328 408 488 568 631; do
  for x in 8 88 168 248 328 408 488 568 631; do GRID+=("$x,$y"); done
done
declare -A TITLE
png_args=()
for p in "${GRID[@]}"; do png_args+=(--pixel "$p"); done
while read -r xy color; do TITLE[$xy]=$color; done < <("$XSHOT" --png "$OUT/title_headless.png" "${png_args[@]}")
[ "${#TITLE[@]}" -eq "${#GRID[@]}" ] || fail "could not read the headless title picture"

# Lists the grid points where the window's square differs from the headless
# title by more than a rounding step; empty when it matches.
title_mismatches() {
  local pts=() p x y xy color r g b R G B
  for p in "${GRID[@]}"; do pts+=("$((${p%,*} + SQ)),${p#*,}"); done
  grab "${pts[@]}" || { echo "the window could not be read"; return; }
  while read -r xy color; do
    x=$((${xy%,*} - SQ))
    y=${xy#*,}
    read -r r g b < <(rgb_of "$color")
    read -r R G B < <(rgb_of "${TITLE[$x,$y]}")
    if [ $(((r - R) * (r - R) > 64 || (g - G) * (g - G) > 64 || (b - B) * (b - B) > 64)) -eq 1 ]; then
      echo "picture ($x,$y): window $color, title ${TITLE[$x,$y]}"
    fi
  done <<<"$PIX"
}
# SDL may map a first window and replace it once its renderer is up, so a
# window that cannot be read is looked up again.
title_shown() {
  local m
  m=$(title_mismatches)
  [ "$m" = "the window could not be read" ] && find_window
  [ -z "$m" ]
}

# Pixels that must stay black whatever the game shows: the bands left and
# right of the square, and the picture's last column (x = 639) and row
# (y = 639), which the game never draws.
# shellcheck disable=SC2054  # X,Y points, not a mistyped list
BLACK=(0,0 40,320 79,639 720,0 760,320 799,639 719,5 719,320 719,638 100,639 400,639 718,639)
check_black() {
  local xy color
  grab "${BLACK[@]}" || fail "$1: cannot read the window"
  while read -r xy color; do
    [ "$color" = "#000000" ] || fail "$1: pixel $xy should be black, is $color"
  done <<<"$PIX"
}

# --- Trace helpers ----------------------------------------------------------
# The last complete frame line (a line still being written lacks its end).
last_frame() { grep '"state":"playing"' "$TRACE" 2>/dev/null | grep -E '(\]|"gameover")\}$' | tail -n 1; }
frame_no() { sed -n 's/.*"frame":\([0-9]*\).*/\1/p' <<<"$1"; }
ship_x() { sed -n 's/.*"class":"TJiki"[^}]*"x":\([-0-9.e+]*\).*/\1/p' <<<"$1"; }
# Every ship x of every frame so far, one per line, in frame order.
ship_xs() {
  grep '"state":"playing"' "$TRACE" | grep -E '(\]|"gameover")\}$' |
    sed -n 's/.*"class":"TJiki"[^}]*"x":\([-0-9.e+]*\).*/\1/p'
}
# The same as "FRAME X" lines.
frame_xs() {
  grep '"state":"playing"' "$TRACE" | grep -E '(\]|"gameover")\}$' |
    sed -n 's/.*"frame":\([0-9]*\),.*"class":"TJiki"[^}]*"x":\([-0-9.e+]*\).*/\1 \2/p'
}

# --- The window -------------------------------------------------------------
start_game

if ! wait_for 30 title_shown; then
  "$XSHOT" --window "$WIN" --out "$OUT/title.png" >/dev/null 2>&1
  title_mismatches | head -n 10 >&2
  fail "the window's square does not show the title picture (see $OUT/title.png)"
fi
say "window $WIN"
geom=$("$XSHOT" --window "$WIN" --geometry) || fail "cannot query the window"
[ "$geom" = "800x640" ] || fail "window client area is $geom, want 800x640"
check_black "title"
"$XSHOT" --window "$WIN" --out "$OUT/title.png" >/dev/null || fail "cannot capture the title"
say "title shown in the square at x = 80..719, black beside it"

# --- Start and steer --------------------------------------------------------
# The game polls the keys once a pass, as a player's press lasts far longer
# than a pass; a press and release sent back to back could fall between two
# polls, so the key is held until the game has seen it.
started() { grep -q '"event":"start"' "$TRACE" && [ -n "$(last_frame)" ]; }
hold space 20 started || fail "Space held on the title did not start a game"
line=$(last_frame)
x0=$(ship_x "$line")
[ "$x0" = "288" ] || fail "the ship starts at x = '$x0', want 288"

moved() { local x; x=$(ship_x "$(last_frame)"); [ -n "$x" ] && awk -v x="$x" 'BEGIN{exit !(x <= 248)}'; }
hold Left 20 moved || fail "holding Left did not move the ship 10 frames' worth (x = $(ship_x "$(last_frame)"))"

# After the release the ship must come to rest. The release reaches the game
# some frames after it is sent (more on a loaded machine), so rest is the
# first two frames in a row at the same x; ten frames on, the ship is still
# there.
f_up=$(frame_no "$(last_frame)")
rest=""
at_rest() {
  rest=$(frame_xs | awk -v from="$f_up" '$1 > from && $1 == pf + 1 && $2 == px { print $1, $2; exit } { pf = $1; px = $2 }')
  [ -n "$rest" ]
}
wait_for 20 at_rest || fail "the ship did not stop within 20 s of the key release (x = $(ship_x "$(last_frame)"))"
read -r f_rest x_a <<<"$rest"
rest_reached() { [ "$(frame_no "$(last_frame)")" -ge $((f_rest + 10)) ]; }
wait_for 20 rest_reached || fail "frames stopped coming after the key release"
x_b=$(ship_x "$(grep "\"frame\":$((f_rest + 10))," "$TRACE")")
[ -n "$x_a" ] && [ "$x_a" = "$x_b" ] || fail "the ship kept moving after Left was released (x $x_a then $x_b)"
# While held, the ship steps exactly 4 px per frame; never more, never right.
bad_step=$(ship_xs | awk 'NR > 1 && !($1 == p || $1 == p - 4) { print "x " p " -> " $1; exit } { p = $1 }')
[ -z "$bad_step" ] || fail "the ship moved other than 4 px left per frame: $bad_step"
say "ship moved from x = 288 to $x_b, 4 px a frame, and stopped on release"

# --- The game frame ---------------------------------------------------------
"$XSHOT" --window "$WIN" --out "$OUT/game.png" >/dev/null || fail "cannot capture the game"
# The hit-point bar: playfield (435..435 + 20 * hp, 5..15). An early hit
# may have shortened it, so only its first half is looked at.
bar=()
for x in 438 460 490 520; do
  for y in 6 10 14; do bar+=("$((x + SQ)),$y"); done
done
grab "${bar[@]}" || fail "cannot read the game frame"
while read -r xy color; do
  is_cyanish "$color" || fail "hit-point bar pixel $xy is $color, not cyan over the backdrop (see $OUT/game.png)"
done <<<"$PIX"
# The score line at the top left: some of its glyph pixels are cyan.
score=()
for y in $(seq 2 2 18); do
  for x in $(seq 0 2 158); do score+=("$((x + SQ)),$y"); done
done
cyan=0
grab "${score[@]}" || fail "cannot read the game frame"
while read -r xy color; do
  if is_cyanish "$color"; then cyan=$((cyan + 1)); fi
done <<<"$PIX"
[ "$cyan" -ge 10 ] || fail "no cyan score text in the top-left of the square ($cyan pixels; see $OUT/game.png)"
check_black "game"
say "game frame shows the hit-point bar and the score line"

# --- Resized ----------------------------------------------------------------
# A tall window: the square is 500 wide, centred at y = 100..599.
xdotool windowsize "$WIN" 500 700
resized() {
  [ "$("$XSHOT" --window "$WIN" --geometry 2>/dev/null)" = "500x700" ] || return 1
  local xy color
  # Above and below the square black; the bar's first half scaled to
  # x 340..418, y 104..111.
  grab 0,0 250,50 499,99 0,600 250,650 499,699 345,106 380,108 405,109 || return 1
  while read -r xy color; do
    case $xy in
      345,106 | 380,108 | 405,109) is_cyanish "$color" || return 1 ;;
      *) [ "$color" = "#000000" ] || return 1 ;;
    esac
  done <<<"$PIX"
}
if ! wait_for 20 resized; then
  "$XSHOT" --window "$WIN" --out "$OUT/resized.png" >/dev/null 2>&1
  fail "a 500 x 700 window does not show the picture as a centred 500 x 500 square (see $OUT/resized.png)"
fi
"$XSHOT" --window "$WIN" --out "$OUT/resized.png" >/dev/null || fail "cannot capture the resized window"
say "resized to 500 x 700: the square follows"

# --- Close ------------------------------------------------------------------
"$XSHOT" --window "$WIN" --close || fail "cannot ask the window to close"
ended_within 20
[ "$STATUS" -eq 0 ] || fail "skylance exited with status $STATUS after its window was closed"
say "window closed, exit status 0"
say "PASS (captures in $OUT)"
