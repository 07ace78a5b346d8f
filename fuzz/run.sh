#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ (CMake, -DZARPEL_FUZZ=ON) and runs
# both at once, one process each, for SECONDS (default 60) from the seed corpus
# and the kept regressions; prints the executions and the coverage each reached. Fails when a target found
# something: its input is then in build-fuzz/artifacts/.
#   fuzz/run.sh 600
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${FUZZ_OUT:-$root/build-fuzz}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: fuzz/run.sh SECONDS" >&2; exit 2; }

command -v clang++ >/dev/null || {
  echo "fuzz: clang++ not found; as root, run: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
}
cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DZARPEL_FUZZ=ON -DZARPEL_TESTS=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target field_reader_fuzz run_fuzz >/dev/null
mkdir -p "$out/artifacts"
pids=()
for target in field_reader run; do
  # New inputs go to the build directory; the seeds in the repository stay as they are.
  mkdir -p "$out/corpus/$target" "$root/fuzz/regressions/$target"
  "$out/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/artifacts/$target-" \
    "$out/corpus/$target" "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target" \
    >"$out/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
i=0
for target in field_reader run; do
  status=0
  wait "${pids[$i]}" || status=$?
  i=$((i + 1))
  log="$out/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  if ((status != 0)); then
    failed=1
    echo "$target: FOUND SOMETHING (status $status); see $log and $out/artifacts/"
    grep -E 'ERROR|fuzz: |SUMMARY|Test unit written' "$log" | head -20 || true
  fi
  echo "$target: ${seconds}s, executions: ${runs:-?} (${speed:-?}/s), cov: ${cov:-?}, ft: ${ft:-?}, corpus: ${corp:-?}"
done
exit "$failed"
