#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for FUZZ_SECONDS seconds (default
# 60), one after another, each in one process: the machine has two cores and
# other work on them. Each target starts from its committed corpus plus what
# earlier runs found (kept in DIR/work/NAME, never committed); a
# finding is written to DIR/artifacts/. Prints the executions of each
# target and in total; exits non-zero when any target found something.
#
#   fuzz/run.sh DIR [NAME...]    (DIR: the folder of the fuzz_NAME programs)
set -uo pipefail

dir=${1:?usage: fuzz/run.sh DIR [NAME...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(input_script enemy_script stage_script script_file options settings settings_writer scores replay)

# Input bounds per target: each run stays quick, and larger inputs only
# repeat what smaller ones show.
declare -A max_len=(
  [input_script]=4096 [enemy_script]=1024 [stage_script]=1024 [script_file]=16384 [options]=512
  [settings]=4096 [settings_writer]=4096 [scores]=4096 [replay]=8192)
# The dictionary of each target's tokens.
declare -A dict=(
  [input_script]=input_script [replay]=input_script [enemy_script]=enemy_script
  [stage_script]=stage_script [script_file]=script_file [options]=options [settings]=settings
  [settings_writer]=settings [scores]=scores)

mkdir -p "$dir/artifacts" "$dir/logs"
total=0
failed=()
for t in "${targets[@]}"; do
  bin=$dir/fuzz_$t
  if [ ! -x "$bin" ]; then
    echo "fuzz: no $bin (build it with SKYLANCE_FUZZ=ON)" >&2
    exit 2
  fi
  work=$dir/work/$t
  log=$dir/logs/$t.log
  mkdir -p "$work"
  echo "fuzz: $t for ${seconds}s (log $log)"
  "$bin" "$work" "$here/corpus/$t" \
    -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/dict/${dict[$t]}.dict" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$t-" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # A run that stopped on a finding prints no final stats: its last status
  # line has the count.
  [ -z "$runs" ] && runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  runs=${runs:-0}
  total=$((total + runs))
  if [ $status -ne 0 ]; then
    failed+=("$t")
    echo "fuzz: $t FOUND SOMETHING (status $status); the end of its log:"
    tail -40 "$log"
  fi
  printf '%-14s %12d executions in %ss\n' "$t" "$runs" "$seconds"
done
printf '%-14s %12d executions\n' total "$total"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}"
  exit 1
fi
