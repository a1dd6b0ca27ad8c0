#!/usr/bin/env bash
# A recording watched in the real window: it plays exactly the frames a
# headless run of the same file plays, with "Replay" over the playfield,
# whatever keys the player holds; Tab held plays it faster; it returns to the
# title at its end or at Escape, and Escape on that title closes the game
# with status 0. Watching touches neither the score table nor the kept
# replays.
#
# usage: window_replay.sh SKYLANCE XSHOT OUTDIR

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh" "$@"
# Unlike the other window tests, the game watching a replay keeps its leak
# check on.
# shellcheck disable=SC2034  # read by start_game
GAME_LEAK_CHECK=1

# --- A short recording, and the frames a headless run of it plays ------------
printf 'space\n120* right space\n120* left space\n60* up\n' >"$OUT/script.txt"
"$SKYLANCE" --headless --input "$OUT/script.txt" --record "$OUT/rec.txt" >/dev/null ||
  fail "could not record the script"
"$SKYLANCE" --headless --input "$OUT/rec.txt" --trace "$OUT/headless.jsonl" ||
  fail "the recording does not replay headless"
# The fields of each frame, without the pass number, the state and the sounds.
frame_fields() {
  grep -E "\"state\":\"$2\",\"frame\"" "$1" |
    sed -E 's/^\{"pass":[0-9]+,"state":"[a-z]+",//; s/,"event":"gameover"//; s/,"sounds":\[[^]]*\]//'
}
frame_fields "$OUT/headless.jsonl" playing >"$OUT/headless.frames"
[ "$(wc -l <"$OUT/headless.frames")" -ge 250 ] || fail "the recording plays too few frames"

# Starts the game watching the recording.
watch() {
  start_game --replay "$OUT/rec.txt" --mute
  wait_for 30 grep -q '"state":"replay"' "$TRACE" || fail "no replay pass in the trace"
}
# Escape on the title closes the game, with status 0.
escape_closes_the_game() {
  xdotool key Escape
  wait_for 10 game_gone || fail "Escape on the title did not close the game"
  ended_within 10
  [ "$STATUS" = 0 ] || fail "exit status $STATUS"
}
replay_passes() { count '"state":"replay"'; }
title_shown() { grep -q '"state":"title"' "$TRACE"; }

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

# Tab held: the passes come faster than one per 20 ms. It is held for a
# hundred passes (or to the replay's end), two seconds' worth at one pass
# per 20 ms.
before=$(replay_passes)
tab_held_long_enough() { [ "$(replay_passes)" -ge $((before + 100)) ] || title_shown; }
start=$(date +%s%N)
xdotool keydown Tab
wait_for 10 tab_held_long_enough
xdotool keyup Tab
fast=$(($(replay_passes) - before))
ms=$((($(date +%s%N) - start) / 1000000))
say "$fast passes in $ms ms with Tab held"
[ "$fast" -gt $((ms / 20 + 10)) ] || fail "Tab did not speed the replay up ($fast passes in $ms ms)"

wait_for 30 title_shown || fail "the replay did not end on the title"
frame_fields "$TRACE" replay >"$OUT/window.frames"
diff -q "$OUT/headless.frames" "$OUT/window.frames" >/dev/null ||
  fail "the window replayed other frames than the headless run (diff $OUT/headless.frames $OUT/window.frames)"
process_alive "$GAME_PID" || fail "the game closed at the replay's end"
escape_closes_the_game

# --- Ended early with Escape ---------------------------------------------------
watch
xdotool windowactivate --sync "$WIN" 2>/dev/null
xdotool key Escape
wait_for 10 title_shown || fail "Escape did not end the replay"
[ "$(replay_passes)" -lt "$(wc -l <"$OUT/headless.frames")" ] || fail "the replay ran to its end despite Escape"
process_alive "$GAME_PID" || fail "Escape during the replay closed the game"
escape_closes_the_game

[ ! -e "$XDG_DATA_HOME/skylance/scores.toml" ] || fail "watching a replay wrote the score table"
[ ! -e "$XDG_DATA_HOME/skylance/replays" ] || fail "watching a replay kept a replay"
say "ok"
