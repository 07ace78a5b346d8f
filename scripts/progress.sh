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

# built DIR LOG COMMAND...: runs a build command, its whole output kept in LOG,
# showing a line for each target built (cmake's "[ 42%] Built target zarpel")
# and one at each tenth of the build's progress; on a failure shows the log
# and fails.
built() {
  local dir=$1 log=$2 status
  shift 2
  local -
  set +e +o pipefail
  mkdir -p "$dir"
  "$@" 2>&1 | tee -a "$log" | awk '
    /^\[ *[0-9]+%\] Built target / { print "    " $0; fflush(); next }
    /^\[ *[0-9]+%\] Building / {
      # Within a long target too: a line at each tenth of the build.
      tenth = int(substr($0, 2, 3) / 10)
      if (tenth > shown) { shown = tenth; print "    " $0; fflush() }
    }' >&2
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

# tests_shown: filters ctest's output: the lines of each test that passed
# give way to a line at every tenth of the tests done; failures, their
# output and the summary stay.
tests_shown() {
  sed -u -E '/^Internal ctest changing into directory: /d; /^ +Start +[0-9]+: /d' |
    awk -v prefix="    " '
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/ {
        split($1, count, "/")
        step = int(count[2] / 10); if (step < 1) step = 1
        if (count[1] % step == 0 || count[1] == count[2]) { printf "%s%d of %d tests done\n", prefix, count[1], count[2]; fflush() }
        next
      }
      { print; fflush() }'
}

# How many jobs a build or ctest runs at once: ZARPEL_JOBS, else one per
# processor.
jobs=${ZARPEL_JOBS:-$(nproc)}
