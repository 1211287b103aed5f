#!/usr/bin/env bash
# Runs the fuzz target for a bounded time on several processes, and fails on
# any finding: a crash, a sanitizer report, a leak, a hang or a run-away
# allocation. Build the target first: cmake --workflow --preset fuzz
#
#   fuzz/run.sh [SECONDS [PROCESSES]]
#
# The corpus grows in build-fuzz/corpus from run to run; a finding is
# written to build-fuzz/findings/, and `build-fuzz/fuzz_morvex FILE` replays
# it.
set -euo pipefail

repo=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build-fuzz
seconds=${1:-60}
processes=${2:-$(nproc)}

fuzzer=$build/fuzz_morvex
if [[ ! -x $fuzzer ]]; then
  echo "run.sh: no $fuzzer; run cmake --workflow --preset fuzz" >&2
  exit 1
fi
mkdir -p "$build/corpus" "$build/findings"
# New inputs go to the first directory only; the others are just read.
corpora=("$build/corpus" "$build/fuzz-seeds")
if [[ -d $repo/../shared/realdata ]]; then
  corpora+=("$repo/../shared/realdata")
fi

# Fork mode by default takes a hang or an out-of-memory for no finding.
"$fuzzer" -fork="$processes" -max_total_time="$seconds" \
  -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
  -timeout=10 -rss_limit_mb=2048 \
  -dict="$repo/fuzz/morvex.dict" -artifact_prefix="$build/findings/" \
  "${corpora[@]}"
