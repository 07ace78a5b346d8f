#!/usr/bin/env bash
# Times whole processes of zarpel beside the floors it is held to (reading the
# table, and a small C program doing a typical request's work and nothing
# else), ripgrep and grep, side by side on the same generated route tables;
# checks zarpel's answers first and writes the figures into bench/RESULTS.md.
# Run from anywhere; bench/run_bench.sh --help for options.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

dir=/tmp/zarpel-bench
build=$root/build-bench
before=
big_size=1GB
mid_size=200MB
small_size=1MB
rare_key=ZZQRARE
rare_every=10000
big_quota=1000
typical_every=2450
typical_quota=20
common_key=ARG
common_quota=20
big_runs=20
small_runs=600
eol=crlf
results=$root/bench/RESULTS.md
micro=1
clean=0
jobs=$(nproc)

usage() {
  cat <<EOF
usage: bench/run_bench.sh [options]

Builds zarpel, same_work, make_route_table and micro_bench in $build
(Release), makes four route tables, checks that zarpel lists exactly the
routes holding the key in each, and times whole runs side by side:

  typical   a 1 MB table holding the key in 17 lines, one reply part: zarpel
            beside same_work (the same three files read, memmem, the same
            reply appended in one write) and /bin/true
  common    the 1 MB table, the common key ARG, 28 reply parts: zarpel beside
            same_work, grep and ripgrep
  mid, big  200 MB and 1 GB tables, a rare key: zarpel beside the read floor
            (dd if=TABLE of=/dev/null bs=256k), rg --no-mmap -c -F and grep -c -F

Each case is timed in rounds by bench/alternate.c: a round runs each of its
commands once, beginning with the next one along, so that a change of load
falls on every command alike.
Prints the figures and writes them into RESULTS.md.

  --dir DIR            scratch directory (default $dir); holds the tables
  --before REV         also time zarpel built from git revision REV, beside the rest
  --big-size SIZE      large table (default $big_size; kB MB GB or KiB MiB GiB)
  --mid-size SIZE      mid-size table (default $mid_size)
  --small-size SIZE    small tables (default $small_size)
  --rare-key KEY       key planted in the tables (default $rare_key)
  --rare-every LINES   lines per planted key in the mid and big tables (default $rare_every)
  --big-quota N        matches per reply part there (default $big_quota)
  --typical-every N    lines per planted key in the typical table (default $typical_every)
  --common-key KEY     key asked of the common case (default $common_key)
  --big-runs N         rounds on the mid and big tables (default $big_runs)
  --small-runs N       rounds on the small tables (default $small_runs)
  --eol crlf|lf        line ends of the tables (default $eol)
  --results FILE       where the figures go (default bench/RESULTS.md)
  --no-results         only print the figures
  --no-micro           skip the micro-benchmarks
  --clean              remove the scratch directory at the end
  --jobs N             build jobs (default nproc)

Exit status: 0 when everything ran and zarpel's answers were right, whether
or not the targets were met (the figures say); 1 otherwise.
EOF
}

command_line="bench/run_bench.sh${*:+ $*}"
while (($#)); do
  case $1 in
    --dir) dir=$2; shift ;;
    --before) before=$2; shift ;;
    --big-size) big_size=$2; shift ;;
    --mid-size) mid_size=$2; shift ;;
    --small-size) small_size=$2; shift ;;
    --rare-key) rare_key=$2; shift ;;
    --rare-every) rare_every=$2; shift ;;
    --big-quota) big_quota=$2; shift ;;
    --typical-every) typical_every=$2; shift ;;
    --common-key) common_key=$2; shift ;;
    --big-runs) big_runs=$2; shift ;;
    --small-runs) small_runs=$2; shift ;;
    --eol) eol=$2; shift ;;
    --results) results=$2; shift ;;
    --no-results) results= ;;
    --no-micro) micro=0 ;;
    --clean) clean=1 ;;
    --jobs) jobs=$2; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 1 ;;
  esac
  shift
done

say() { echo "run_bench: $*" >&2; }
die() { say "$*"; exit 1; }

# The timer splits its commands into words at blanks: keep the words plain.
for word in "$dir" "$build" "$rare_key" "$common_key"; do
  [[ $word =~ ^[A-Za-z0-9_./#+-]+$ ]] || die "'$word': only letters, digits and _ . / # + - are taken here"
done
[[ $eol == crlf || $eol == lf ]] || die "--eol takes crlf or lf"
((big_runs >= 1 && small_runs >= 1)) || die "--big-runs and --small-runs take a number from 1 up"

# ---------------------------------------------------------------- tools

"$root/scripts/install-deps" "the benchmarks' tools:cmake g++ gcc make ripgrep time python3 libbenchmark-dev coreutils" ||
  die "the packages the benchmarks need are missing"

say "building in $build"
cmake -S "$root" -B "$build" -DZARPEL_BENCH=ON -DZARPEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target zarpel same_work alternate make_route_table micro_bench >/dev/null
zarpel=$build/zarpel
same_work=$build/bench/same_work
alternate=$build/bench/alternate
generator=$build/bench/make_route_table
report=(python3 "$here/bench_report.py")

zarpel_before=
if [[ -n $before ]]; then
  # The other revision's tree, exported beside this build and built alike.
  before_rev=$(git -C "$root" rev-parse --short "$before^{commit}") || die "no revision $before"
  before_build=$build/before-$before_rev
  if [[ ! -x $before_build/build/zarpel ]]; then
    say "building zarpel of $before_rev in $before_build"
    rm -rf "$before_build"
    mkdir -p "$before_build/tree"
    git -C "$root" archive "$before_rev" | tar -x -C "$before_build/tree"
    cmake -S "$before_build/tree" -B "$before_build/build" -DZARPEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$before_build/build" -j"$jobs" --target zarpel >/dev/null
  fi
  zarpel_before=$before_build/build/zarpel
fi

# ---------------------------------------------------------------- scratch

# Only a directory this script made is emptied.
if [[ -e $dir && ! -e $dir/.zarpel-bench ]] && [[ -n $(ls -A "$dir" 2>/dev/null) ]]; then
  die "$dir exists and was not made by run_bench.sh; give another --dir"
fi
mkdir -p "$dir"
touch "$dir/.zarpel-bench"
work=$dir/work
rm -rf "$work"
mkdir -p "$work"
meta=$work/meta.tsv
: >"$meta"
put() { printf '%s\t%s\n' "$1" "$2" >>"$meta"; }

bytes_of() {
  local text=$1 n unit
  [[ $text =~ ^([0-9]+)([A-Za-z]*)$ ]] || die "not a size: $text"
  n=${BASH_REMATCH[1]} unit=${BASH_REMATCH[2]}
  case $unit in
    "") echo "$n" ;;
    kB | KB) echo $((n * 1000)) ;;
    MB) echo $((n * 1000000)) ;;
    GB) echo $((n * 1000000000)) ;;
    KiB) echo $((n << 10)) ;;
    MiB) echo $((n << 20)) ;;
    GiB) echo $((n << 30)) ;;
    *) die "unknown unit in $text" ;;
  esac
}

# A BBS server directory: the example's configuration with the quota, the
# table in its data directory, and the request written as the BBS writes it.
# A table of the same arguments as the one there is kept.
make_case() {
  local name=$1 size=$2 key=$3 quota=$4 every=$5
  local bbs=$dir/$name bytes avail
  local args=(--size "$size" --eol "$eol")
  [[ -n $every ]] && args+=(--key "$key" --every "$every")
  if [[ ! -f $bbs/system/hroute.sys || $(cat "$bbs/table-args" 2>/dev/null) != "${args[*]}" ]]; then
    rm -rf "$bbs"
    mkdir -p "$bbs/system"
    bytes=$(bytes_of "$size")
    avail=$(df --output=avail -B1 "$dir" | tail -1)
    ((avail > bytes + (256 << 20))) || die "no room in $dir for a table of $bytes bytes"
    say "making the $name table ($size)"
    "$generator" "${args[@]}" --out "$bbs/system/hroute.sys"
    echo "${args[*]}" >"$bbs/table-args"
  fi
  { head -n 2 "$root/examples/ZARPel.cfg"; printf '%s\r\n' "$quota"; } >"$bbs/ZARPel.cfg"
  printf 'SP ZARPEL < QQ4ABC\n%s @ QQ1BBS\nHola, que rutas conocen?\n\n/EX\n' "$key" >"$bbs/l_serv01.in"
}

# Peak RSS in KiB of $rss_runs runs, as '{"min": .., "median": .., "max": ..}';
# it moves by a few hundred KiB from run to run. $1 is the case, then the command.
rss_runs=9
peak_rss() {
  local bbs=$dir/$1 i
  shift
  for ((i = 0; i < rss_runs; i++)); do
    rm -f "$bbs/mail.in"
    (cd "$bbs" && /usr/bin/time -f %M -o "$work/rss.txt" "$@" </dev/null >"$work/rss-out.txt") || true
    tail -n 1 "$work/rss.txt"
  done | sort -n | awk '{v[NR] = $1} END {printf "{\"min\": %d, \"median\": %d, \"max\": %d}", v[1], v[int((NR + 1) / 2)], v[NR]}'
}

# Checks that a reply in mail.in lists exactly the routes holding the key.
check_answer() {
  local name=$1 key=$2 quota=$3 program=$4 what=$5
  local bbs=$dir/$name table=$dir/$name/system/hroute.sys status=0
  rm -f "$bbs/mail.in"
  (cd "$bbs" && "$program" "$bbs/l_serv01.in" </dev/null >/dev/null) || status=$?
  ((status == 0)) || die "$what ended with status $status on the $name table"
  local check_args=(check --mail-in "$bbs/mail.in" --lines "$work/$name-lines.txt" --key "$key" --quota "$quota")
  [[ $key == "$rare_key" ]] && check_args+=(--grep-count "$(grep -c -F -- "$key" "$table" || true)")
  local verdict
  verdict=$("${report[@]}" "${check_args[@]}") || die "$what's answer on the $name table is wrong"
  say "$what: $verdict"
  echo "$verdict"
}

# run_case NAME KEY QUOTA ROUNDS WARMUP LABEL... : times the commands named
# by the labels (zarpel, before, same_work, true, grep, rg, floor) side by side.
run_case() {
  local name=$1 key=$2 quota=$3 rounds=$4 warmup=$5
  shift 5
  local bbs=$dir/$name table=$dir/$name/system/hroute.sys label
  put "$name.key" "$key"
  put "$name.quota" "$quota"
  put "$name.bytes" "$(stat -c %s "$table")"
  put "$name.lines" "$(wc -l <"$table")"
  put "$name.eol" "$eol"
  put "$name.commands" "$*"

  # Into the page cache.
  cat "$table" >/dev/null
  cat "$table" >/dev/null

  say "checking the answers on the $name table"
  grep -F -- "$key" "$table" >"$work/$name-lines.txt" || true
  local verdict
  verdict=$(check_answer "$name" "$key" "$quota" "$zarpel" zarpel)
  [[ " $* " == *" before "* ]] && check_answer "$name" "$key" "$quota" "$zarpel_before" "zarpel of $before_rev" >/dev/null
  [[ " $* " == *" same_work "* ]] && check_answer "$name" "$key" "$quota" "$same_work" same_work >/dev/null
  put "$name.matches" "$(grep -c -F -- "$key" "$table" || true)"
  rm -f "$bbs/mail.in"
  (cd "$bbs" && "$zarpel" "$bbs/l_serv01.in" </dev/null >/dev/null)
  # One message a part, the last with the trailer: each ends in a "/EX" line,
  # which a route never is (a line may not begin with '/').
  put "$name.parts" "$(grep -c $'^/EX\r$' "$bbs/mail.in")"
  put "$name.check" "checked: ${verdict#check: }"

  local timed=()
  for label in "$@"; do
    case $label in
      zarpel) timed+=(zarpel "$zarpel $bbs/l_serv01.in") ;;
      before) timed+=(before "$zarpel_before $bbs/l_serv01.in") ;;
      same_work) timed+=(same_work "$same_work $bbs/l_serv01.in") ;;
      true) timed+=(true /bin/true) ;;
      grep) timed+=(grep "$(command -v grep) -c -F $key $table") ;;
      rg) timed+=(rg "$(command -v rg) --no-mmap -c -F $key $table") ;;
      floor) timed+=(floor "$(command -v dd) if=$table of=/dev/null bs=256k status=none") ;;
    esac
  done
  put "$name.warmup" "$warmup"
  put "$name.rounds" "$rounds"
  say "timing the $name table: $rounds rounds after $warmup warm-up rounds"
  put "$name.load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
  put "$name.stat_before" "$(head -n 1 /proc/stat)"
  (cd "$bbs" && "$alternate" "$rounds" "$warmup" "$work/$name.json" "$bbs/mail.in" "${timed[@]}") ||
    die "the timing failed on the $name table"
  put "$name.stat_after" "$(head -n 1 /proc/stat)"
  put "$name.load_after" "$(cut -d' ' -f1-3 /proc/loadavg)"

  say "peak RSS on the $name table"
  {
    printf '{"zarpel": %s' "$(peak_rss "$name" "$zarpel" "$bbs/l_serv01.in")"
    [[ -n $zarpel_before ]] && printf ', "before": %s' "$(peak_rss "$name" "$zarpel_before" "$bbs/l_serv01.in")"
    printf '}\n'
  } >"$work/$name-rss.json"
  rm -f "$bbs/mail.in"
}

cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
revision=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
changed=$(git -C "$root" status --porcelain -- src CMakeLists.txt 2>/dev/null | cut -c4- | tr '\n' ' ')
[[ -n $changed ]] && revision="$revision with uncommitted changes to ${changed% }"
put date "$(date -u '+%Y-%m-%d %H:%M UTC')"
put nproc "$(nproc)"
put cpu "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
put kernel "$(uname -sr)"
put memory "$(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)"
put revision "$revision"
[[ -n $before ]] && put before "$before_rev"
put compiler "$("$cxx" --version | head -n 1)"
put grep "$(grep --version | head -n 1)"
put rg "$(rg --version | head -n 1)"
put scout "$("$build/bench/micro_bench" --benchmark_list_tests 2>/dev/null | sed -n 's|^KeyScout/next/\([a-z0-9]*\)/.*|\1|p' | sort -u | tr '\n' ' ')"

with_before=()
[[ -n $zarpel_before ]] && with_before=(before)
make_case typical "$small_size" "$rare_key" "$typical_quota" "$typical_every"
run_case typical "$rare_key" "$typical_quota" "$small_runs" 10 zarpel "${with_before[@]}" same_work true
make_case common "$small_size" "$common_key" "$common_quota" ""
run_case common "$common_key" "$common_quota" "$small_runs" 10 zarpel "${with_before[@]}" same_work grep rg true
make_case mid "$mid_size" "$rare_key" "$big_quota" "$rare_every"
run_case mid "$rare_key" "$big_quota" "$big_runs" 1 zarpel "${with_before[@]}" floor rg grep
make_case big "$big_size" "$rare_key" "$big_quota" "$rare_every"
run_case big "$rare_key" "$big_quota" "$big_runs" 1 zarpel "${with_before[@]}" floor rg grep

if ((micro)); then
  say "micro-benchmarks"
  "$build/bench/micro_bench" --benchmark_out="$work/micro.json" --benchmark_out_format=json >&2
fi

report_args=(report --work "$work" --command "$command_line")
[[ -n $results ]] && report_args+=(--results "$results")
status=0
"${report[@]}" "${report_args[@]}" || status=$?
case $status in
  0) say "every target met" ;;
  3) say "some targets not met: see the figures" ;;
  *) die "the report failed" ;;
esac

if ((clean)); then
  rm -rf "$dir"
else
  say "tables kept in $dir (about $(du -sh "$dir" | cut -f1)); --clean removes them"
fi
