#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 30), JOBS at a time (default: all at
# once, capped at the number of cores), and fails on any finding. Needs the fuzz preset built:
#   cmake --workflow --preset fuzz
# A longer run is the same command with more seconds, e.g. tools/run_fuzzers.sh 3600.
# Working corpora grow in build/fuzz/corpus/<target>/ (seeded from fuzz/corpus/<target>/,
# which is only read); findings go to build/fuzz/findings/<target>/, logs next to them.
# FUZZ_OUT=<dir> puts corpora, findings and logs elsewhere (for a run beside another).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
targets=(fuzz_iconv fuzz_iconvstr fuzz_readers convert_run_fuzz)
cores=$(nproc)
jobs=${2:-$(( ${#targets[@]} < cores ? ${#targets[@]} : cores ))}
bin=build/fuzz/fuzz
out=${FUZZ_OUT:-build/fuzz}

for t in "${targets[@]}"; do
  [ -x "$bin/$t" ] || { echo "missing $bin/$t: run 'cmake --workflow --preset fuzz' first" >&2; exit 2; }
done

run_one() {
  local t=$1
  local seeds="fuzz/corpus/$t"
  [ -d "$seeds" ] || seeds="fuzz/corpus/${t%_fuzz}"
  local dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  local rc=0
  "$bin/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
    "${dict[@]}" -artifact_prefix="$out/findings/$t/" \
    "$out/corpus/$t" "$seeds" >"$out/findings/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$out/findings/$t.rc"
}

status=0
running=0
pids=()
names=()
for t in "${targets[@]}"; do
  rm -f "$out/findings/$t.rc"
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" 2>/dev/null || true
done

for t in "${targets[@]}"; do
  log="$out/findings/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  found=$(find "$out/findings/$t" -type f | wc -l)
  rc=$(cat "$out/findings/$t.rc" 2>/dev/null || echo missing)
  if [ -z "$execs" ] || [ "$found" -ne 0 ] || [ "$rc" != 0 ]; then
    echo "FAIL $t: ${execs:-no} executions, $found finding(s), exit $rc; see $log" >&2
    grep -E 'ERROR|fuzz check failed|internal check failed|SUMMARY' "$log" | head -5 >&2 || true
    status=1
  else
    echo "ok   $t: $execs executions in ${seconds}s ($cov)"
  fi
done
exit $status
