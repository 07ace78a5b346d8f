#!/usr/bin/env bash
# Times whole processes of zarpel, grep and ripgrep side by side on the same
# generated route tables, checks zarpel's answer, and writes the figures into
# bench/RESULTS.md. Run from anywhere; bench/run_bench.sh --help for options.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

dir=/tmp/zarpel-bench
build=$root/build-bench
big_size=1GB
small_size=1MB
rare_key=ZZQRARE
rare_every=10000
big_quota=1000
common_key=ARG
small_quota=20
big_runs=15
big_warmup=3
small_runs=300
small_warmup=30
eol=crlf
results=$root/bench/RESULTS.md
micro=1
clean=0
jobs=$(nproc)

usage() {
  cat <<EOF
usage: bench/run_bench.sh [options]

Builds zarpel, make_route_table and micro_bench in $build (Release), makes a
large table with a rare key and a small one, and times on each, side by side,
whole runs of zarpel answering a request in a scratch BBS directory,
'grep -c -F KEY TABLE' (output to a pipe), 'rg --no-mmap -c -F KEY TABLE', and
on the small table /bin/true. Checks first that zarpel lists exactly the routes
holding the key. Prints the figures and writes them into RESULTS.md.

  --dir DIR            scratch directory (default $dir); holds one table of each size
  --big-size SIZE      large table (default $big_size; kB MB GB or KiB MiB GiB)
  --small-size SIZE    small table (default $small_size)
  --rare-key KEY       key planted in the large table (default $rare_key)
  --rare-every LINES   lines per planted key (default $rare_every)
  --big-quota N        matches per reply part for the large table (default $big_quota)
  --common-key KEY     key asked of the small table (default $common_key)
  --small-quota N      matches per reply part for the small table (default $small_quota)
  --big-runs N         timed runs of each command on the large table (default $big_runs)
  --small-runs N       timed runs on the small table (default $small_runs)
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
    --big-size) big_size=$2; shift ;;
    --small-size) small_size=$2; shift ;;
    --rare-key) rare_key=$2; shift ;;
    --rare-every) rare_every=$2; shift ;;
    --big-quota) big_quota=$2; shift ;;
    --common-key) common_key=$2; shift ;;
    --small-quota) small_quota=$2; shift ;;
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

# hyperfine -N splits its commands into words itself: keep the words plain.
for word in "$dir" "$build" "$rare_key" "$common_key"; do
  [[ $word =~ ^[A-Za-z0-9_./#+-]+$ ]] || die "'$word': only letters, digits and _ . / # + - are taken here"
done
[[ $eol == crlf || $eol == lf ]] || die "--eol takes crlf or lf"

# ---------------------------------------------------------------- tools

"$root/scripts/install-deps" "the benchmarks' tools:cmake g++ make hyperfine ripgrep time python3 libbenchmark-dev" ||
  die "the packages the benchmarks need are missing"

say "building in $build"
cmake -S "$root" -B "$build" -DZARPEL_BENCH=ON -DZARPEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target zarpel make_route_table micro_bench >/dev/null
zarpel=$build/zarpel
generator=$build/bench/make_route_table
report=(python3 "$here/bench_report.py")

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
make_case() {
  local name=$1 size=$2 key=$3 quota=$4 every=$5
  local bbs=$dir/$name bytes avail
  rm -rf "$bbs"
  mkdir -p "$bbs/system"
  bytes=$(bytes_of "$size")
  avail=$(df --output=avail -B1 "$dir" | tail -1)
  ((avail > bytes + (256 << 20))) || die "no room in $dir for a table of $bytes bytes"
  local args=(--size "$size" --eol "$eol" --out "$bbs/system/hroute.sys")
  [[ -n $every ]] && args+=(--key "$key" --every "$every")
  say "making the $name table ($size)"
  "$generator" "${args[@]}"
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

run_case() {
  local name=$1 key=$2 quota=$3 runs=$4 warmup=$5 rare=$6
  local bbs=$dir/$name table=$dir/$name/system/hroute.sys
  put "$name.key" "$key"
  put "$name.quota" "$quota"
  put "$name.bytes" "$(stat -c %s "$table")"
  put "$name.lines" "$(wc -l <"$table")"
  put "$name.eol" "$eol"
  put "$name.warmup" "$warmup"

  # Into the page cache.
  cat "$table" >/dev/null
  cat "$table" >/dev/null

  say "checking zarpel's answer on the $name table"
  rm -f "$bbs/mail.in"
  local status=0
  (cd "$bbs" && "$zarpel" "$bbs/l_serv01.in" </dev/null >/dev/null) || status=$?
  ((status == 0)) || die "zarpel ended with status $status on the $name table"
  grep -F -- "$key" "$table" >"$work/$name-lines.txt" || true
  local count
  count=$(grep -c -F -- "$key" "$table" || true)
  local check_args=(check --mail-in "$bbs/mail.in" --lines "$work/$name-lines.txt" --key "$key" --quota "$quota")
  ((rare)) && check_args+=(--grep-count "$count")
  local verdict
  verdict=$("${report[@]}" "${check_args[@]}") || die "zarpel's answer on the $name table is wrong"
  say "$verdict"
  put "$name.matches" "$count"
  put "$name.parts" "$(grep -c '^ZarPel ruteo: ' "$bbs/mail.in")"
  put "$name.check" "checked: ${verdict#check: }"

  local names=(-n zarpel "$zarpel $bbs/l_serv01.in"
               -n grep "grep -c -F $key $table"
               -n rg "rg --no-mmap -c -F $key $table")
  local prepares=(--prepare "rm -f $bbs/mail.in" --prepare /bin/true --prepare /bin/true)
  if [[ $name == small ]]; then
    names+=(-n true /bin/true)
    prepares+=(--prepare /bin/true)
  fi
  say "timing the $name table: $runs runs of each after $warmup warm-up runs"
  put "$name.load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
  put "$name.stat_before" "$(head -n 1 /proc/stat)"
  (cd "$bbs" && hyperfine -N --style basic --time-unit millisecond --output=pipe \
    --warmup "$warmup" --runs "$runs" --export-json "$work/$name.json" \
    "${prepares[@]}" "${names[@]}") >&2
  put "$name.stat_after" "$(head -n 1 /proc/stat)"
  put "$name.load_after" "$(cut -d' ' -f1-3 /proc/loadavg)"

  say "peak RSS on the $name table"
  {
    printf '{"zarpel": %s' "$(peak_rss "$name" "$zarpel" "$bbs/l_serv01.in")"
    printf ', "grep": %s' "$(peak_rss "$name" grep -c -F "$key" "$table")"
    printf ', "rg": %s' "$(peak_rss "$name" rg --no-mmap -c -F "$key" "$table")"
    [[ $name == small ]] && printf ', "true": %s' "$(peak_rss "$name" /bin/true)"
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
put compiler "$("$cxx" --version | head -n 1)"
put grep "$(grep --version | head -n 1)"
put rg "$(rg --version | head -n 1)"
put hyperfine "$(hyperfine --version)"

# The small case first; the large table then stays, the only one of its size.
make_case small "$small_size" "$common_key" "$small_quota" ""
run_case small "$common_key" "$small_quota" "$small_runs" "$small_warmup" 0
make_case big "$big_size" "$rare_key" "$big_quota" "$rare_every"
run_case big "$rare_key" "$big_quota" "$big_runs" "$big_warmup" 1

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
