# Sourced by the scripts: what they say while they work, so that a person
# sees each step, the progress of each build and how long each pass took.
# Lines go to standard error, prefixed with the script's name.

progress_name=${progress_name:-$(basename "$0")}

# says TEXT...: one line of what is being done.
says() { printf '%s: %s\n' "$progress_name" "$*" >&2; }

# timed TEXT COMMAND...: says TEXT, runs COMMAND, then says how long it took;
# returns COMMAND's status.
timed() {
  local text=$1 start=$SECONDS status=0
  shift
  says "$text ..."
  "$@" || status=$?
  if ((status == 0)); then
    says "$text: done in $((SECONDS - start)) s"
  else
    says "$text: failed after $((SECONDS - start)) s"
  fi
  return "$status"
}

# How long a filter below stays silent at most: after this many seconds
# without a line shown, it shows the last line it held back, or says that
# nothing came.
progress_quiet=${progress_quiet:-30}

# The filters read with bash's own read, line by line as the lines come: an
# awk between two pipes may hold back its input until the end (Debian's mawk
# does), which made a build look silent until it was over.
# filtered_lines SHOW: reads lines and calls SHOW LINE for each; SHOW prints
# what it wants of it and returns 0 when it printed something, 1 when it held
# the line back. Partial lines that a read's timeout cut are joined again.
filtered_lines() {
  local show=$1 line pending="" held="" shown_at=$SECONDS status wait
  while :; do
    # Wait no longer than until the next line is due.
    wait=$((progress_quiet - (SECONDS - shown_at)))
    ((wait > 0)) || wait=1
    if IFS= read -r -t "$wait" line; then
      line=$pending$line
      pending=""
      if "$show" "$line"; then
        shown_at=$SECONDS
        held=""
      else
        held=$line
      fi
    else
      status=$?
      if ((status <= 128)); then
        # The end of the input, perhaps after a last line without its LF.
        line=$pending$line
        if [[ -n "$line" ]]; then "$show" "$line" || true; fi
        break
      fi
      pending+=$line
    fi
    if ((SECONDS - shown_at >= progress_quiet)); then
      if [[ -n "$held" ]]; then
        printf '    %s\n' "$held"
      else
        printf '    (%d s without a line: still at work)\n' "$((SECONDS - shown_at))"
      fi
      shown_at=$SECONDS
      held=""
    fi
  done
}

# build_line LINE: cmake's "[ 42%] Built target zarpel" lines, and one
# "Building" line at each tenth of the build's progress.
build_tenth=0
build_line() {
  if [[ $1 =~ ^\[\ *[0-9]+%\]\ Built\ target\  ]]; then
    printf '    %s\n' "$1"
  elif [[ $1 =~ ^\[\ *([0-9]+)%\]\ Building\  ]] && ((BASH_REMATCH[1] / 10 > build_tenth)); then
    build_tenth=$((BASH_REMATCH[1] / 10))
    printf '    %s\n' "$1"
  else
    return 1
  fi
}

# built DIR LOG COMMAND...: runs a build command, its whole output kept in LOG,
# showing a line for each target built (cmake's "[ 42%] Built target zarpel")
# and one at each tenth of the build's progress, as they come; on a failure
# shows the log and fails.
built() {
  local dir=$1 log=$2 status
  shift 2
  local -
  set +e +o pipefail
  mkdir -p "$dir"
  "$@" 2>&1 | tee -a "$log" | (build_tenth=0 filtered_lines build_line) >&2
  status=${PIPESTATUS[0]}
  if ((status != 0)); then
    cat "$log" >&2
    says "the build in $dir failed (its log: $log)"
  fi
  return "$status"
}

# apt_install GROUP PACKAGE...: installs the packages of one group with
# apt-get, one line before and one after with the time it took.
apt_install() {
  local group=$1 start=$SECONDS
  shift
  says "installing $group: $* ..."
  # apt-get's one line on a system without apt-utils says nothing to act on.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null \
    2> >(grep -v '^debconf: delaying package configuration' >&2)
  says "installed $group in $((SECONDS - start)) s"
}

# missing_packages PACKAGE...: prints those of the packages not installed.
missing_packages() {
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ "$status" == installed ]] || printf '%s\n' "$p"
  done
}

# cross_triple ARCH: prints the GNU triple of an ARM architecture that the
# server cross-builds for (arm64, armhf), the name of its toolchain file in
# cmake/; fails for any other.
cross_triple() {
  case "$1" in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    *) return 1 ;;
  esac
}

# cross_install ARCH GROUP PACKAGE...: installs those of the packages that
# are missing (the target's own as NAME:ARCH) through scripts/install-deps,
# the one package check, which adds ARCH to dpkg's architectures first.
# Not as root, says the command and fails.
cross_install() {
  local group=$2
  shift 2
  "$(dirname "${BASH_SOURCE[0]}")/install-deps" "$group:$*"
}

# test_line LINE: of ctest's output, a line at every tenth of the tests
# done instead of the lines of the tests that passed; failures, their output
# and the summary stay.
test_line() {
  local done total step
  case $1 in
    "Internal ctest changing into directory: "*) return 1 ;;
  esac
  if [[ $1 =~ ^\ +Start\ +[0-9]+:\  ]]; then
    return 1
  elif [[ $1 =~ ^\ *([0-9]+)/([0-9]+)\ Test\ +#[0-9]+:\ .*\ +Passed\ +[0-9.]+\ sec$ ]]; then
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    step=$((total / 10 > 0 ? total / 10 : 1))
    ((done % step == 0 || done == total)) || return 1
    printf '    %d of %d tests done\n' "$done" "$total"
  else
    printf '%s\n' "$1"
  fi
}

# tests_shown: filters ctest's output with test_line, as the lines come.
tests_shown() { filtered_lines test_line; }

# commit_time: exports SOURCE_DATE_EPOCH, the time that the packages give
# their files, from the commit of the tree (a time given from outside
# stays), so that two builds of one commit are the same bytes wherever and
# whenever they are made; says when the tree has no commit to take it from.
commit_time() {
  if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")/.." log -1 --format=%ct 2>/dev/null) ||
      SOURCE_DATE_EPOCH=""
  fi
  if [[ -n "$SOURCE_DATE_EPOCH" ]]; then
    export SOURCE_DATE_EPOCH
  else
    unset SOURCE_DATE_EPOCH
    says "no commit to take the packages' time from (not a git checkout): they carry the build's time"
  fi
}

# How many jobs a build or ctest runs at once: ZARPEL_JOBS, else one per
# processor.
jobs=${ZARPEL_JOBS:-$(nproc)}
