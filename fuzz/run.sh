#!/usr/bin/env bash
# Runs the fuzz target for a bounded time on several processes, and fails on
# any finding: a crash, a sanitizer report, a leak, a hang or a run-away
# allocation. Build the target first: cmake --workflow --preset fuzz
#
#   fuzz/run.sh [SECONDS [PROCESSES [SEED_DIR...]]]
#
# The fuzzing starts from the corpus in build-fuzz/corpus, which grows from
# run to run, the seeds that the build generates and the files of each
# SEED_DIR, such as a directory of real databases. A finding is written to
# build-fuzz/findings/, and `build-fuzz/fuzz_morvex FILE` replays it.
# libFuzzer's whole log goes to build-fuzz/fuzz.log; the terminal gets it
# without the progress lines and the notices of newly covered functions,
# and a last line with the outcome.
set -euo pipefail

repo=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-fuzz
seconds=${1:-60}
processes=${2:-$(nproc)}
seeds=("${@:3}")

fuzzer=$build/fuzz_morvex
if [[ ! -x $fuzzer ]]; then
  echo "run.sh: no $fuzzer; run cmake --workflow --preset fuzz" >&2
  exit 1
fi
for dir in "${seeds[@]}"; do
  if [[ ! -d $dir ]]; then
    echo "run.sh: no seed directory $dir" >&2
    exit 1
  fi
done
# The sanitizers name the functions of a report, and libFuzzer those it
# newly covers, through llvm-symbolizer, which they look for on PATH; Debian
# puts it beside clang of the same version, in the package llvm.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler=$(command -v "$compiler" || true)
symbolizer=${compiler:+$(dirname "$(readlink -f "$compiler")")/llvm-symbolizer}
if [[ -x $symbolizer ]]; then
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$symbolizer}
  export UBSAN_SYMBOLIZER_PATH=${UBSAN_SYMBOLIZER_PATH:-$symbolizer}
else
  echo "run.sh: no llvm-symbolizer beside ${compiler:-the compiler}, so a" \
       "report will lack function names; tools/install-build-deps.sh" \
       "--clang installs it" >&2
fi
mkdir -p "$build/corpus" "$build/findings"
log=$build/fuzz.log
started=$build/fuzz.started
touch "$started"
start=$SECONDS

# New inputs go to the first directory only; the others are just read.
# Fork mode by default takes a hang or an out-of-memory for no finding.
status=0
"$fuzzer" -fork="$processes" -max_total_time="$seconds" \
  -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
  -timeout=10 -rss_limit_mb=2048 \
  -dict="$repo/fuzz/morvex.dict" -artifact_prefix="$build/findings/" \
  "$build/corpus" "$build/fuzz-seeds" "${seeds[@]}" 2>&1 |
  tee "$log" | grep --line-buffered -Ev '^#[0-9]+: cov: |^ +NEW_FUNC' ||
  status=${PIPESTATUS[0]}

# The progress lines count the executions of all processes together.
last=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1 || true)
executions=${last%%:*}
executions=${executions#\#}
coverage=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' <<<"$last")
corpus=$(sed -n 's/.* corp: \([0-9]*\) .*/\1/p' <<<"$last")
findings=$(find "$build/findings" -type f -newer "$started" | wc -l)
rm -f "$started"

outcome="${executions:-?} executions in $((SECONDS - start)) s on $processes"
outcome+=" processes (coverage ${coverage:-?}, corpus ${corpus:-?} inputs)"
if ((status == 0 && findings == 0)); then
  echo "fuzz: $outcome: no findings"
else
  ((status != 0)) || status=1
  echo "fuzz: $outcome: FAILED (status $status), $findings finding(s)" \
       "in $build/findings/"
  exit "$status"
fi
