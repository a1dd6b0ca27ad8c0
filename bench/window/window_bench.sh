#!/usr/bin/env bash
# The game's window under private Xvfb servers, in one run:
#   play       CPU of the game during play (fire held, steering left and right);
#   floor      CPU of the present floor: the same window, pacing and uploads, no game;
#   title      CPU of the game idle on the title;
#   pause      CPU of the game paused (P tapped during play), beside the title's
#              with the same trace written;
#   options    CPU of the game idle in the options (O on the title);
#   sound      CPU with a sound device (OpenAL's null output, which mixes in
#              real time as a sound card does): idle on the title with its
#              music, the same muted (--mute), and a muted game played;
#   fullscreen frames a second and CPU in fullscreen on a 1920 x 1080 screen
#              with a window manager, for each renderer and scale, and the
#              software paths again with SDL's texture framebuffer turned off;
#   big        the same for the GPU smooth path in a 3000 x 3000 window;
#   cost       what each step of a present costs at those sizes and at 800 x 640;
#   startup    time from start to the first title picture, in the window and
#              headless.
# CPU is counted from /proc/PID/stat (user + system, every thread of the
# process) over the same wall time for each, as % of one core. The load
# average when each measurement began is shown beside it, since other work
# on the machine skews these numbers.
#
# usage: window_bench.sh SKYLANCE PRESENT_FLOOR TITLE_TIME PRESENT_COST [SECONDS]
# WINDOW_BENCH_PARTS picks parts by the names above (default: all of them).
set -uo pipefail

USAGE="usage: window_bench.sh SKYLANCE PRESENT_FLOOR TITLE_TIME PRESENT_COST [SECONDS]"
SKYLANCE=${1:?$USAGE}
FLOOR=${2:?$USAGE}
TITLE_TIME=${3:?$USAGE}
PRESENT_COST=${4:?$USAGE}
SECS=${5:-10}
PARTS=" ${WINDOW_BENCH_PARTS:-play floor title pause options sound fullscreen big cost startup} "
want() { [[ "$PARTS" == *" $1 "* ]]; }

TMP=$(mktemp -d /tmp/skylance_window_bench.XXXXXX)

die() {
  echo "window_bench: $*" >&2
  [ -s "$TMP/game.log" ] && { echo "window_bench: the game said:" >&2; tail -n 5 "$TMP/game.log" >&2; }
  exit 1
}

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

cleanup() {
  stop_process "$APP_PID"
  stop_display
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for tool in Xvfb xdotool openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/deps.sh installs it)"
done
# A settings file of the player's must not change the window the runs get.
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/config XDG_DATA_HOME=$TMP/home/data
mkdir -p "$HOME"

echo "Window benchmark, ${SECS} s each, CPU as % of one core (user + system, all threads);"
echo "{load} is the 1-minute load average as each measurement began, on $(nproc) cores"

# --- The 800 x 640 window: play, floor, title, pause --------------------------
if want play || want floor || want title || want pause || want options || want sound; then
  start_display 1024x768x24 || die "could not start Xvfb"
  echo
  echo "800 x 640 window (the default: software presenter, smooth) on Xvfb $DISPLAY 1024x768, no window manager:"
  row() { printf '  %-36s %6s %%   [Xvfb %s %%]  %s\n' "$@"; }
  PLAY="" FLOOR_CPU=""
fi

if want play; then
  l=$(load)
  start_playing
  play_measured
  key_up space
  stop_app "the game"
  PLAY=$CPU
  row "game, playing (fire held, steering)" "$CPU" "$XCPU" \
    "$FPS frames/s, $PPS passes/s$([ "$OVERS" -gt 0 ] && echo ", $OVERS game over(s)")  {$l}"
fi

if want floor; then
  l=$(load)
  WINDOW_NAME="Skylance floor" launch "$FLOOR"
  measure idle
  stop_app "the present floor"
  FLOOR_CPU=$CPU
  rate=$(sed -n 's/.*(\(.*\) a second).*/\1/p' "$TMP/game.log")
  row "present floor (no game)" "$CPU" "$XCPU" "${rate:-?} pictures/s  {$l}"
fi

if want play && want floor; then
  ratio=$(awk -v g="$PLAY" -v f="$FLOOR_CPU" 'BEGIN { if (f > 0) printf "%.2f", g / f; else print "inf" }')
  printf '  %-36s %6sx    (aim <= 1.5x: %s)\n' "game / floor" "$ratio" "$(verdict "$ratio" 1.5 le)"
fi

if want title; then
  l=$(load)
  launch "$SKYLANCE"
  measure idle
  stop_app "the game on the title"
  row "game, idle on the title" "$CPU" "$XCPU" "{$l}"
  printf '  %-36s %6s %%   (aim < 1 %%: %s)\n' "title idle" "$CPU" "$(verdict "$CPU" 1 lt)"
fi

if want pause; then
  # The pause is checked in the trace, and writing it costs a little every
  # pass; the title with the same trace shows how much.
  l=$(load)
  launch "$SKYLANCE" --trace "$TMP/title.jsonl"
  measure idle
  stop_app "the game on the title"
  row "game, idle on the title, traced" "$CPU" "$XCPU" "{$l}"
  start_playing
  key_up space
  wait_for 20 grep -q '"frame":20,' "$TRACE" || die "no frames after the start"
  press p
  wait_for 10 grep -q '"event":"pause"' "$TRACE" || die "P did not pause the game"
  sleep 0.5
  l=$(load)
  lines0=$(wc -l <"$TRACE")
  measure idle
  lines1=$(wc -l <"$TRACE")
  part=$(sed -n "$((lines0 + 1)),${lines1}p" "$TRACE")
  stop_app "the paused game"
  [ "$(grep -c '"state":"playing"' <<<"$part")" -eq 0 ] || die "frames ran during the pause"
  pps=$(per_second "$(grep -c '"state":"paused"' <<<"$part")" "$WALL_NS")
  row "game, paused (P tapped in play)" "$CPU" "$XCPU" "$pps paused passes/s  {$l}"
  printf '  %-36s %6s %%   (aim < 1 %%: %s)\n' "paused" "$CPU" "$(verdict "$CPU" 1 lt)"
fi

if want options; then
  l=$(load)
  TRACE=$TMP/options.jsonl
  launch "$SKYLANCE" --trace "$TRACE"
  press o
  wait_for 10 grep -q '"screen":"options"' "$TRACE" || die "O did not open the options"
  sleep 0.5
  measure idle
  stop_app "the game in the options"
  row "game, idle in the options" "$CPU" "$XCPU" "{$l}"
  printf '  %-36s %6s %%   (aim < 1 %%: %s)\n' "options idle" "$CPU" "$(verdict "$CPU" 1 lt)"
fi

if want sound; then
  export ALSOFT_DRIVERS=null
  l=$(load)
  launch "$SKYLANCE"
  measure idle
  stop_app "the game on the title, with sound"
  row "sound: idle on the title, music" "$CPU" "$XCPU" "{$l}"
  l=$(load)
  launch "$SKYLANCE" --mute
  measure idle
  stop_app "the muted game on the title"
  row "sound: idle on the title, muted" "$CPU" "$XCPU" "{$l}"
  l=$(load)
  start_playing --mute
  play_measured
  key_up space
  stop_app "the muted game"
  row "sound: playing, muted" "$CPU" "$XCPU" "$FPS frames/s  {$l}"
  unset ALSOFT_DRIVERS
fi
stop_display

# --- Fullscreen at 1920 x 1080 ---------------------------------------------------
# One path: the game in fullscreen with "$@" (after a label), played for $SECS s.
fullscreen_row() {
  local label=$1 env=$2 l
  shift 2
  l=$(load)
  if [ -n "$env" ]; then
    export "${env?}"
  fi
  start_playing --fullscreen "$@"
  [ -z "$env" ] || unset "${env%%=*}"
  wait_for 5 has_size "$SCREEN" || die "the fullscreen window is $(geometry), not $SCREEN ($*)"
  play_measured
  key_up space
  stop_app "the game ($*)"
  printf '  %-42s %5s frames/s (aim >= 50: %-7s)  game %6s %%  Xvfb %5s %%%s  {%s}\n' "$label" "$FPS" \
    "$(verdict "$FPS" 49.5 ge)" "$CPU" "$XCPU" "$([ "$OVERS" -gt 0 ] && echo ", $OVERS game over(s)")" "$l"
}

if want fullscreen; then
  SCREEN=1920x1080
  start_display ${SCREEN}x24 wm || die "could not start Xvfb with openbox"
  echo
  echo "Fullscreen on a $SCREEN screen (Xvfb $DISPLAY, openbox), fire held and steering:"
  for r in gpu software; do
    for s in smooth sharp; do
      fullscreen_row "$r $s" "" --renderer "$r" --scale "$s"
    done
  done
  # What the software presenter gives once SDL draws its window surface
  # straight to X instead of through an OpenGL texture.
  for s in smooth sharp; do
    fullscreen_row "software $s, no texture framebuffer *" SDL_FRAMEBUFFER_ACCELERATION=0 --renderer software \
      --scale "$s"
  done
  echo "  * SDL_FRAMEBUFFER_ACCELERATION=0 in the game's environment: SDL's window surface goes to X directly"
  stop_display
fi

# --- A 3000 x 3000 window ------------------------------------------------------
if want big; then
  start_display 3000x3000x24 || die "could not start a 3000x3000 Xvfb"
  echo
  echo "3000 x 3000 window on a 3000x3000 screen (Xvfb $DISPLAY, no window manager), fire held and steering:"
  for r in gpu software; do
    l=$(load)
    start_playing --renderer "$r" --scale smooth
    xdo windowsize --sync "$WIN" 3000 3000
    wait_for 10 has_size 3000x3000 ||
      die "could not make the window 3000x3000 (it is $(geometry))"
    sleep 0.5
    play_measured
    key_up space
    stop_app "the game in a 3000 x 3000 window"
    printf '  %-42s %5s frames/s (aim >= 50: %-7s)  game %6s %%  Xvfb %5s %%%s  {%s}\n' "$r smooth" "$FPS" \
      "$(verdict "$FPS" 49.5 ge)" "$CPU" "$XCPU" "$([ "$OVERS" -gt 0 ] && echo ", $OVERS game over(s)")" "$l"
  done
  stop_display
fi

# --- Where a present's time goes ----------------------------------------------------
if want cost; then
  # cost_run SCREEN WM PRESENT_COST-ARGS...
  cost_run() {
    local screen=$1 wm=$2
    shift 2
    start_display "$screen" "$wm" || die "could not start a $screen Xvfb"
    echo
    echo "{$(load)} on Xvfb $DISPLAY $screen$([ "$wm" = wm ] && echo ", openbox")"
    "$PRESENT_COST" --xvfb "$XVFB_PID" "$@" 2>"$TMP/cost.log" || { cat "$TMP/cost.log" >&2; die "present_cost $* failed"; }
    stop_display
  }
  cost_run 1024x768x24 "" --size 800x640
  cost_run 1920x1080x24 wm --fullscreen --size 1920x1080
  cost_run 3000x3000x24 "" --size 3000x3000
fi

# --- Time to the first title picture -----------------------------------------------
if want startup; then
  start_display 1024x768x24 || die "could not start Xvfb"
  echo
  echo "{$(load)} on Xvfb $DISPLAY"
  "$TITLE_TIME" "$SKYLANCE" --runs 7 || die "the title timing failed"
  stop_display
fi
