#!/usr/bin/env bash
# A recording watched in the real window: it plays exactly the frames a
# headless run of the same file plays, with "Replay" over the playfield,
# whatever keys the player holds; Tab held plays it faster; it returns to the
# title at its end or at Escape, and Escape on that title closes the game
# with status 0. Watching touches neither the score table nor the kept
# replays.
#
# usage: window_replay.sh SKYLANCE XSHOT OUTDIR
set -uo pipefail

SKYLANCE=${1:?usage: window_replay.sh SKYLANCE XSHOT OUTDIR}
XSHOT=${2:?usage: window_replay.sh SKYLANCE XSHOT OUTDIR}
OUT=${3:?usage: window_replay.sh SKYLANCE XSHOT OUTDIR}/replay
mkdir -p "$OUT"

XVFB_PID=""
GAME_PID=""
WIN=""

say() { echo "window_replay: $*"; }
fail() {
  echo "window_replay: FAIL: $*" >&2
  [ -s "$OUT/game.log" ] && tail -n 20 "$OUT/game.log" >&2
  exit 1
}

cleanup() {
  stop_process "$GAME_PID"
  stop_process "$XVFB_PID"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
# shellcheck source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"

rm -rf "$OUT/home" && mkdir -p "$OUT/home"
export HOME=$OUT/home XDG_CONFIG_HOME=$OUT/home/config XDG_DATA_HOME=$OUT/home/data

# --- A short recording, and the frames a headless run of it plays ------------
printf 'space\n120* right space\n120* left space\n60* up\n' >"$OUT/script.txt"
"$SKYLANCE" --headless --input "$OUT/script.txt" --record "$OUT/rec.txt" >/dev/null ||
  fail "could not record the script"
"$SKYLANCE" --headless --input "$OUT/rec.txt" --trace "$OUT/headless.jsonl" ||
  fail "the recording does not replay headless"
# The fields of each frame, without the pass number, the state and the sounds.
frames() {
  grep -E "\"state\":\"$2\",\"frame\"" "$1" |
    sed -E 's/^\{"pass":[0-9]+,"state":"[a-z]+",//; s/,"event":"gameover"//; s/,"sounds":\[[^]]*\]//'
}
frames "$OUT/headless.jsonl" playing >"$OUT/headless.frames"
[ "$(wc -l <"$OUT/headless.frames")" -ge 250 ] || fail "the recording plays too few frames"

start_xvfb "$OUT" || fail "could not start Xvfb (see $OUT/xvfb.log)"

# Starts the game watching the recording; sets GAME_PID and WIN.
watch() {
  : >"$OUT/window.jsonl"
  "$SKYLANCE" --replay "$OUT/rec.txt" --mute --trace "$OUT/window.jsonl" >"$OUT/game.log" 2>&1 &
  GAME_PID=$!
  wait_for 30 grep -q '"state":"replay"' "$OUT/window.jsonl" || fail "no replay pass in the trace"
  WIN=$(xdotool search --sync --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
  [ -n "$WIN" ] || fail "no window"
}
# Escape on the title closes the game, with status 0.
escape_closes_the_game() {
  local status
  xdotool key Escape
  wait_for 10 bash -c "! kill -0 $GAME_PID 2>/dev/null" || fail "Escape on the title did not close the game"
  wait "$GAME_PID"
  status=$?
  GAME_PID=""
  [ "$status" = 0 ] || fail "exit status $status"
}
replay_passes() { grep -c '"state":"replay"' "$OUT/window.jsonl"; }
title_shown() { grep -q '"state":"title"' "$OUT/window.jsonl"; }

# --- Watched to its end, with keys held that would steer a game --------------
watch
xdotool windowactivate --sync "$WIN" 2>/dev/null
xdotool keydown Left keydown space
# The banner: the "Replay" lettering is gold over the darkened playfield.
gold=0
for x in $(seq 390 4 520); do
  rgb=$("$XSHOT" --window "$WIN" --pixel "$x,47" 2>/dev/null | awk '{print $2}')
  [ -n "$rgb" ] || continue
  read -r r g b <<<"$(rgb_of "$rgb")"
  if [ "$r" -ge 200 ] && [ "$g" -ge 160 ] && [ "$b" -le 140 ]; then gold=1; break; fi
done
[ "$gold" = 1 ] || fail "no \"Replay\" lettering over the playfield"
xdotool keyup Left keyup space

# Tab held: the passes come faster than one per 20 ms.
before=$(replay_passes)
start=$(date +%s%N)
xdotool keydown Tab
sleep 1
xdotool keyup Tab
fast=$(($(replay_passes) - before))
ms=$((($(date +%s%N) - start) / 1000000))
say "$fast passes in $ms ms with Tab held"
[ "$fast" -gt $((ms / 20 + 10)) ] || fail "Tab did not speed the replay up ($fast passes in $ms ms)"

wait_for 30 title_shown || fail "the replay did not end on the title"
frames "$OUT/window.jsonl" replay >"$OUT/window.frames"
diff -q "$OUT/headless.frames" "$OUT/window.frames" >/dev/null ||
  fail "the window replayed other frames than the headless run (diff $OUT/headless.frames $OUT/window.frames)"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game closed at the replay's end"
escape_closes_the_game

# --- Ended early with Escape ---------------------------------------------------
watch
xdotool windowactivate --sync "$WIN" 2>/dev/null
xdotool key Escape
wait_for 10 title_shown || fail "Escape did not end the replay"
[ "$(replay_passes)" -lt "$(wc -l <"$OUT/headless.frames")" ] || fail "the replay ran to its end despite Escape"
kill -0 "$GAME_PID" 2>/dev/null || fail "Escape during the replay closed the game"
escape_closes_the_game

[ ! -e "$XDG_DATA_HOME/skylance/scores.toml" ] || fail "watching a replay wrote the score table"
[ ! -e "$XDG_DATA_HOME/skylance/replays" ] || fail "watching a replay kept a replay"
say "ok"
