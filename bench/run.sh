#!/usr/bin/env bash
# Times morvex against bench/baseline.c on generated databases and at
# start-up, counts the instructions of both, and prints markdown tables.  See
# bench/README.md.
#
#   bench/run.sh [path/to/morvex [path/to/make_bench_databases]]
#
# Environment:
#   MORVEX          morvex binary when no argument is given (default build/morvex)
#   MAKE_BENCH_DATABASES  the generator, built with morvex (default: the one
#                   next to the morvex binary)
#   BENCH_OUT       scratch directory (default bench/out)
#   BENCH_RUNS      timed runs per command (default 20)
#   BENCH_SHORT_RUNS  the same for the workloads of a few milliseconds: p of
#                   one record, and start-up (default 200)
#   BENCH_ROUNDS    rounds the runs are split into, alternating which program
#                   goes first (default 4)
#   BENCH_KEEP_GOING=1  time the workloads even when outputs differ
#   BENCH_CALLGRIND_LIMIT  seconds one callgrind run may take before its
#                   count is skipped (default 60)
#   CC              compiler for the baseline
set -euo pipefail

bench_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(dirname -- "$bench_dir")

tool=${1:-${MORVEX:-$repo_dir/build/morvex}}
generator=${2:-${MAKE_BENCH_DATABASES:-$(dirname -- "$tool")/make_bench_databases}}
out_dir=${BENCH_OUT:-$bench_dir/out}
runs=${BENCH_RUNS:-20}
short_runs=${BENCH_SHORT_RUNS:-200}
rounds=${BENCH_ROUNDS:-4}
warmup=3        # warm-up runs per command in the first round
round_warmup=1  # and in each later round
keep_going=${BENCH_KEEP_GOING:-0}
callgrind_limit=${BENCH_CALLGRIND_LIMIT:-60}
cc=${CC:-cc}

die() {
  echo "run.sh: $*" >&2
  exit 1
}

for prog in hyperfine strace valgrind timeout cmp awk; do
  command -v "$prog" >/dev/null || die "$prog is missing (tools/install-build-deps.sh --bench)"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (tools/install-build-deps.sh --bench)"
[[ -x $tool ]] || die "no morvex binary at $tool: build it first or pass its path"
[[ -x $generator ]] ||
  die "no make_bench_databases at $generator: build it (cmake --build --preset dev) or pass its path"
tool=$(cd -- "$(dirname -- "$tool")" && pwd)/$(basename -- "$tool")
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS must be a positive integer"
[[ $short_runs =~ ^[1-9][0-9]*$ ]] || die "BENCH_SHORT_RUNS must be a positive integer"
[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "BENCH_ROUNDS must be a positive integer"
[[ $callgrind_limit =~ ^[1-9][0-9]*$ ]] || die "BENCH_CALLGRIND_LIMIT must be a positive integer"
# Every round runs each command the same number of times.
round_runs=$(((runs + rounds - 1) / rounds))
runs=$((round_runs * rounds))
short_round_runs=$(((short_runs + rounds - 1) / rounds))
short_runs=$((short_round_runs * rounds))

mkdir -p -- "$out_dir"
out_dir=$(cd -- "$out_dir" && pwd)
db_dir=$out_dir/db
check_dir=$out_dir/check
result_dir=$out_dir/results
rm -rf -- "$check_dir" "$result_dir"
mkdir -p -- "$db_dir" "$check_dir" "$result_dir"

# ---- build and generate ----------------------------------------------------

# The baseline's usage text carries the version of the morvex it is held
# against, so that the check compares the rest of the text.
version=$({ "$tool" 2>&1 >/dev/null || true; } | sed -n '1s/^morvex \([^ ]*\) .*/\1/p')
echo "building the baseline" >&2
"$cc" -std=c11 -O2 -Wall -Wextra -DMORVEX_VERSION="\"${version:-unknown}\"" \
  -o "$out_dir/baseline" "$bench_dir/baseline.c"
baseline=$out_dir/baseline

# The files are deterministic, so regenerating costs seconds but never
# changes what is measured.
echo "generating databases in $db_dir" >&2
"$generator" "$db_dir" >&2

# Unique ID of the record in the middle of the index, from the list that
# the generator writes beside the databases.
middle_uid() {
  local name uid
  while read -r name uid; do
    if [[ $name == $(basename -- "$1") ]]; then
      echo "$uid"
      return
    fi
  done <"$db_dir/middle-uids.txt"
  die "no middle unique ID for $1 in $db_dir/middle-uids.txt"
}

# ---- workloads ---------------------------------------------------------------
# Each has a name, a sink (null: stdout is /dev/null; pipe: through cat; file:
# into a file in the scratch directory), its marks (short: a run takes a few
# milliseconds, so it gets BENCH_SHORT_RUNS; counted: its instructions are
# counted; "-" for none) and the arguments after the binary.

names=() sinks=() marks=() arglists=()
add_workload() {
  local name=$1 sink=$2 mark=$3
  shift 3
  names+=("$name")
  sinks+=("$sink")
  marks+=("$mark")
  if (($#)); then
    arglists+=("$(printf '%q ' "$@")")
  else
    arglists+=("")
  fi
}
has_mark() { [[ ,${marks[$1]}, == *,$2,* ]]; }

for db in Memo TitledMemo ToDo Address; do
  file=$db_dir/${db}DB.pdb
  add_workload "v $db, /dev/null" null counted v "$file"
  add_workload "v $db, pipe" pipe - v "$file"
done
for db in Memo ToDo Address; do
  file=$db_dir/${db}DB.pdb
  add_workload "p $db middle, /dev/null" null short,counted \
    p "$file" "$(middle_uid "$file")"
done
big=$db_dir/BigMemoDB.pdb
add_workload "p 256 MiB memo, /dev/null" null counted p "$big" "$(middle_uid "$big")"
add_workload "p 256 MiB memo, file" file - p "$big" "$(middle_uid "$big")"
# Start-up: what a process costs when it has almost nothing to do.  The
# usage goes to standard error with status 255.
add_workload "usage, no arguments" null short,counted
add_workload "p sample memo 13a7, /dev/null" null short,counted \
  p "$repo_dir/examples/MemoDB.pdb" 13a7

file_sink=$out_dir/sink.txt

slug() { tr -c 'A-Za-z0-9\n' '-' <<<"$1" | tr -s '-'; }

# Runs BINARY with the workload's arguments into its sink, with an optional
# wrapper (strace, time, valgrind) in front, and returns the status.  The
# wrapper only sees the binary, never the cat of a pipe; it writes its report
# to a file, and what the binary writes to standard error is dropped.
run_into_sink() {
  local i=$1 bin=$2
  shift 2
  local -a args
  eval "args=(${arglists[i]})"
  case ${sinks[i]} in
    null) "$@" "$bin" "${args[@]}" >/dev/null 2>/dev/null ;;
    pipe) "$@" "$bin" "${args[@]}" 2>/dev/null | cat >/dev/null ;;
    file) "$@" "$bin" "${args[@]}" >"$file_sink" 2>/dev/null ;;
  esac
}

# Same, but the output is kept in FILE for comparison.
run_capture() {
  local i=$1 bin=$2 out=$3 err=$4
  local -a args
  eval "args=(${arglists[i]})"
  case ${sinks[i]} in
    pipe) "$bin" "${args[@]}" 2>"$err" | cat >"$out" ;;
    *) "$bin" "${args[@]}" >"$out" 2>"$err" ;;
  esac
}

# The command line hyperfine runs (-N: no shell of its own).  Pipe and file
# sinks need a shell, which then runs for both programs alike.
hyperfine_command() {
  local i=$1 bin=$2 inner
  inner="$(printf '%q ' "$bin")${arglists[i]}"
  case ${sinks[i]} in
    null) printf '%s' "$inner" ;;
    pipe) printf "sh -c '%s'" "${inner//\'/\'\\\'\'}| cat >/dev/null" ;;
    file) printf "sh -c '%s'" "${inner//\'/\'\\\'\'}> $(printf '%q' "$file_sink")" ;;
  esac
}

# ---- 1. same bytes? ------------------------------------------------------------

# Prints where the files BASELINE and TOOL first differ, with that line of
# both, and fails; prints nothing when they are the same.
first_difference() {
  local where line
  where=$(cmp -- "$1" "$2" 2>&1) && return 0
  echo "$where"
  line=$(sed -n 's/.* line \([0-9]*\).*/\1/p' <<<"$where")
  if [[ -n $line ]]; then
    echo "  baseline: $(sed -n "${line}p" "$1" | head -c 400 | cat -v)"
    echo "  morvex:   $(sed -n "${line}p" "$2" | head -c 400 | cat -v)"
  fi
  return 1
}

echo "checking that morvex and the baseline write the same bytes" >&2
differs=() statuses=()
for i in "${!names[@]}"; do
  base=$check_dir/$(slug "${names[i]}")
  status=0 base_status=0
  run_capture "$i" "$tool" "$base.tool" "$base.tool.err" || status=$?
  run_capture "$i" "$baseline" "$base.baseline" "$base.baseline.err" ||
    base_status=$?
  statuses[i]=$status
  problem=
  if ((status != base_status)); then
    problem="morvex exited with status $status, the baseline with $base_status"
    if [[ -s $base.tool.err ]]; then
      problem+=$'\n'"  morvex: $(head -c 300 "$base.tool.err")"
    fi
  elif ! where=$(first_difference "$base.baseline.err" "$base.tool.err"); then
    problem="standard error: $where"
  elif ! where=$(first_difference "$base.baseline" "$base.tool"); then
    problem=$where
  fi
  if [[ -n $problem ]]; then
    differs[i]=1
    printf '  DIFFERS  %s\n  %s\n' "${names[i]}" "$problem" >&2
  else
    printf '  same     %s\n' "${names[i]}" >&2
    rm -f -- "$base".*  # the big outputs are 256 MiB each
  fi
done
if ((${#differs[@]} > 0)) && [[ $keep_going != 1 ]]; then
  die "outputs differ (kept in $check_dir); set BENCH_KEEP_GOING=1 to time anyway"
fi

# ---- 2. time, memory, system calls, instructions ---------------------------------

# Prints "MEDIAN CPU" of command NAME from the rounds' hyperfine CSV
# reports: the median of the rounds' median wall times, and the mean of
# their mean user+system CPU times (every round has as many runs).
round_stats() {  # NAME FILE...
  local name=$1 rows median
  shift
  rows=$(grep -h "^$name," "$@") || die "no runs of $name in $*"
  # Columns: command, mean, stddev, median, user, system, min, max.
  median=$(cut -d, -f4 <<<"$rows" | sort -g |
    awk '{ t[NR] = $1 } END { print (t[int((NR + 1) / 2)] + t[int(NR / 2) + 1]) / 2 }')
  cut -d, -f5,6 <<<"$rows" |
    awk -F, -v median="$median" '{ cpu += $1 + $2 } END { printf "%.9f %.9f\n", median, cpu / NR }'
}

# The wrappers below pass the binary's status on; the check above has
# already judged it, so it is ignored here.

max_rss_kib() {
  local i=$1 bin=$2 report=$result_dir/time.txt
  run_into_sink "$i" "$bin" /usr/bin/time -v -o "$report" -- || true
  awk -F': *' '/Maximum resident set size/ { print $2 }' "$report"
}

# Prints "write read lseek pread64" counts of one run of BINARY.
syscall_counts() {
  local i=$1 bin=$2 report=$result_dir/strace.txt
  run_into_sink "$i" "$bin" strace -f -c -o "$report" -- || true
  local -A calls=()
  local -a cols
  # Rows: % time, seconds, usecs/call, calls, [errors], syscall.
  while read -r -a cols; do
    ((${#cols[@]} >= 5)) || continue
    [[ ${cols[3]} =~ ^[0-9]+$ ]] || continue
    calls[${cols[-1]}]=${cols[3]}
  done <"$report"
  echo "${calls[write]:-0} ${calls[read]:-0} ${calls[lseek]:-0} ${calls[pread64]:-0}"
}

# Prints the instructions of one run of BINARY as callgrind counts them,
# from the loader's first to the exit, or "-" when the run takes longer than
# BENCH_CALLGRIND_LIMIT seconds.  Unlike time, the count does not depend on
# the machine's load.  The profile is kept in STEM.callgrind for
# callgrind_annotate.
instructions() {
  local i=$1 bin=$2 stem=$3 status=0
  run_into_sink "$i" "$bin" timeout "$callgrind_limit" valgrind \
    --tool=callgrind --callgrind-out-file="$stem.callgrind" \
    --log-file="$stem.callgrind.log" -- || status=$?
  # valgrind 3.19 knows no Landlock: there morvex's calls fail as on an
  # older kernel, and each leaves a warning of five lines, which the log
  # is kept without.
  sed -i '/WARNING: unhandled amd64-linux syscall: 44[4-6]$/,+4d' \
    "$stem.callgrind.log"
  if ((status == 124)); then
    echo "-"
  else
    awk '/Collected :/ { print $NF }' "$stem.callgrind.log"
  fi
}

ms() { awk -v s="$1" 'BEGIN { printf "%.2f ms", s * 1000 }'; }
ratio() {
  awk -v a="$1" -v b="$2" \
    'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b }'
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

table=$result_dir/table.md
{
  echo "| workload | morvex median | baseline median | ratio wall | ratio user+sys | morvex peak RSS | baseline peak RSS | write | read | lseek | pread64 |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
} >"$table"
counts=$result_dir/instructions.md
{
  echo "| workload | morvex instructions | baseline instructions | ratio |"
  echo "|---|---:|---:|---:|"
} >"$counts"

for i in "${!names[@]}"; do
  name=${names[i]}
  stem=$result_dir/$(slug "$name")
  echo "timing: $name" >&2
  # The runs are split into rounds, one hyperfine call each, and the two
  # programs take turns going first, so that a drift of the machine's speed
  # hits both alike.
  tool_cmd=$(hyperfine_command "$i" "$tool")
  base_cmd=$(hyperfine_command "$i" "$baseline")
  reports=() ignore=()
  # The usage ends with status 255 in both programs.
  ((statuses[i] != 0)) && ignore=(--ignore-failure)
  if has_mark "$i" short; then
    workload_runs=$short_round_runs
  else
    workload_runs=$round_runs
  fi
  : >"$stem.log"
  for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
      order=(-n morvex "$tool_cmd" -n baseline "$base_cmd")
    else
      order=(-n baseline "$base_cmd" -n morvex "$tool_cmd")
    fi
    ((round == 1)) && round_warm=$warmup || round_warm=$round_warmup
    report=$stem.round$round.csv
    reports+=("$report")
    echo "== round $round of $rounds" >>"$stem.log"
    hyperfine -N --warmup "$round_warm" --runs "$workload_runs" --style basic \
      "${ignore[@]}" --export-csv "$report" "${order[@]}" >>"$stem.log" 2>&1 ||
      die "hyperfine failed for '$name', see $stem.log"
  done

  read -r tool_median tool_cpu < <(round_stats morvex "${reports[@]}")
  read -r base_median base_cpu < <(round_stats baseline "${reports[@]}")
  tool_rss=$(max_rss_kib "$i" "$tool")
  base_rss=$(max_rss_kib "$i" "$baseline")
  read -r n_write n_read n_lseek n_pread < <(syscall_counts "$i" "$tool")

  label=$name
  [[ -n ${differs[i]:-} ]] && label+=" (output differs)"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
    "$label" "$(ms "$tool_median")" "$(ms "$base_median")" \
    "$(ratio "$tool_median" "$base_median")" "$(ratio "$tool_cpu" "$base_cpu")" \
    "$(mib "$tool_rss")" "$(mib "$base_rss")" \
    "$n_write" "$n_read" "$n_lseek" "$n_pread" >>"$table"

  if has_mark "$i" counted; then
    echo "counting instructions: $name" >&2
    tool_ir=$(instructions "$i" "$tool" "$stem.morvex")
    base_ir=$(instructions "$i" "$baseline" "$stem.baseline")
    printf '| %s | %s | %s | %s |\n' "$label" "$(grouped "$tool_ir")" \
      "$(grouped "$base_ir")" "$(ratio "$tool_ir" "$base_ir")" >>"$counts"
  fi
done
rm -f -- "$file_sink" "$result_dir/time.txt" "$result_dir/strace.txt"

echo
echo "morvex: $tool"
echo "runs: $runs timed per command ($short_runs for the short workloads), in" \
  "$rounds alternating rounds (warm-up: $warmup in the first round," \
  "$round_warmup in later ones); $(uname -sr)," \
  "$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || echo 'unknown CPU')"
echo
cat "$table"
echo
cat "$counts"
echo
echo "hyperfine reports, callgrind profiles and these tables: $result_dir" >&2
((${#differs[@]} == 0)) || exit 1
