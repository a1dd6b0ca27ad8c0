#!/usr/bin/env bash
# The window game under faults from its desktop, on a private Xvfb with a
# window manager, driven with xdotool and read back with xshot:
#   - minimised mid-game it pauses; restored, it shows its picture again at
#     its size and resumes on P;
#   - squeezed to 1 x 1 and given its size back it plays on and shows the
#     picture as a centred square again;
#   - SIGTERM and SIGINT close it as its close button does: status 0 and the
#     window's size written to the settings file;
#   - its window destroyed by another program ends it with one line and
#     status 1, the game under way ended as the quit key ends it;
#   - the X server killed under it ends it with one line and status 1, no
#     crash and no sanitizer report;
#   - on a desktop with no session bus it starts no program of its own on
#     the way to its title (a bus launcher forked while the pictures decode
#     on other threads could hang on a lock they held).
#
# usage: window_faults.sh SKYLANCE XSHOT OUTDIR

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh" "$@"
readonly SETTINGS=$XDG_CONFIG_HOME/skylance/settings.toml

geometry() { "$XSHOT" --window "$WIN" --geometry 2>/dev/null; }
has_geometry() { [ "$(geometry)" = "$1" ]; }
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

start_wm

# --- No bus launched at start --------------------------------------------------
# The D-Bus library looks for its launcher on PATH; this one only says it ran.
mkdir -p "$OUT/bin"
rm -f "$OUT/launcher_ran"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$OUT/launcher_ran" >"$OUT/bin/dbus-launch"
chmod +x "$OUT/bin/dbus-launch"
PATH=$OUT/bin:$PATH DBUS_SESSION_BUS_ADDRESS='' start_focused
wait_for 10 passes_reach 10 || fail "the game does not run its passes"
[ ! -e "$OUT/launcher_ran" ] || fail "the game started a session bus launcher on its way to the title"
kill -s TERM "$GAME_PID"
ended_within 20
say "with no session bus the game starts no bus launcher"

# --- Minimised and restored ---------------------------------------------------
start_focused
hold space 20 grep -q '"event":"start"' "$TRACE" || fail "Space did not start a game"
wait_for 20 grep -q '"frame":10,' "$TRACE" || fail "no frames after the start"

xdotool windowminimize --sync "$WIN" 2>/dev/null || fail "cannot minimise the window"
wait_for 10 grep -q '"event":"pause"' "$TRACE" || fail "minimising did not pause the game"
# Five paused passes on (a second: a pause looks at its inputs five times a
# second), still no frame.
n=$(frames)
wait_for 10 count_reaches '"state":"paused"' $(($(count '"state":"paused"') + 5)) ||
  fail "the minimised game stopped running its passes"
[ "$(frames)" = "$n" ] || fail "frames ran while minimised ($n, then $(frames))"
process_alive "$GAME_PID" || fail "skylance ended while minimised"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowmap --sync "$WIN" 2>/dev/null
wait_for 10 picture_at_800x640 || fail "restored, the window does not show its picture at 800x640 (it is $(geometry))"
[ "$(count '"event":"resume"')" -eq 0 ] || fail "the game resumed by itself when restored"
hold p 10 frames_reach $((n + 1)) || fail "P did not resume the game after it was restored"
say "minimised, the game pauses; restored, it shows its picture and resumes on P"

# --- Squeezed to a pixel and back ----------------------------------------------
got=()
for size in "1 1" "1 300" "300 1"; do
  n=$(passes)
  # shellcheck disable=SC2086  # two numbers
  xdotool windowsize --sync "$WIN" $size 2>/dev/null
  # The game takes a new size in, and draws into it, at its next pass.
  wait_for 10 passes_reach $((n + 3))
  process_alive "$GAME_PID" || fail "skylance ended when its window was made ${size/ /x}"
  got+=("$(geometry)")
done
[ "${got[0]}" = 1x1 ] || fail "the window could not be made 1x1 (it is ${got[0]})"
wait_for 10 passes_reach $(($(passes) + 5)) || fail "the passes stopped in the squeezed window"
xdotool windowsize --sync "$WIN" 800 640 2>/dev/null
wait_for 10 picture_at_800x640 || fail "given its size back, the window does not show its picture (it is $(geometry))"
"$XSHOT" --window "$WIN" --out "$OUT/restored.png" >/dev/null 2>&1
no_sanitizer_report "squeezed"
say "squeezed to ${got[*]} it plays on; at 800x640 again the picture is back"

# --- SIGTERM and SIGINT ------------------------------------------------------------
for sig in TERM INT; do
  if [ "$sig" = TERM ]; then w=700 h=600; else w=650 h=500; fi
  [ "$sig" = TERM ] || start_focused
  xdotool windowsize --sync "$WIN" "$w" "$h" 2>/dev/null
  wait_for 10 has_geometry "${w}x$h" || fail "could not make the window ${w}x$h"
  # The game takes the new size in at its next pass.
  wait_for 10 passes_reach $(($(passes) + 2)) || fail "the game stopped running its passes"
  kill -s "$sig" "$GAME_PID"
  ended_within 20
  [ "$STATUS" -eq 0 ] || fail "SIG$sig ended skylance with status $STATUS, want 0"
  grep -q "window_width = $w" "$SETTINGS" 2>/dev/null ||
    fail "SIG$sig: the window's width $w was not written to the settings file"
  no_sanitizer_report "SIG$sig"
  say "SIG$sig closes the game with status 0 and its size saved (${w}x$h)"
done

# --- The window destroyed by another program ------------------------------------------
start_focused
hold space 20 grep -q '"event":"start"' "$TRACE" || fail "Space did not start a game"
before=$(wc -l <"$GAMELOG")
"$XSHOT" --window "$WIN" --destroy || fail "could not destroy the game's window"
ended_within 20
said=$(tail -n +$((before + 1)) "$GAMELOG")
[ "$STATUS" -eq 1 ] || fail "with its window destroyed skylance ended with status $STATUS, want 1"
[ "$(grep -c . <<<"$said")" -eq 1 ] || fail "with its window destroyed skylance said $(grep -c . <<<"$said") lines, want 1: $said"
grep -q 'window was destroyed' <<<"$said" || fail "the line does not say the window was destroyed: $said"
grep -q '"event":"quit"' "$TRACE" || fail "the game under way did not end as the quit key ends it"
no_sanitizer_report "window destroyed"
say "the window destroyed by another program: one line ($said), status 1, the game quit"

# --- The X server going away ---------------------------------------------------------
start_focused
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
