#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, straight from the sources, into build-fuzz/
# (or the directory given). Independent of the CMake build.
set -euo pipefail
shopt -s nullglob
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++}

need() {
  echo "fuzz: $1" >&2
  echo "fuzz: as root, run: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
}
command -v "$cxx" >/dev/null || need "$cxx not found"
mkdir -p "$out/obj"
probe="$out/probe"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe.cpp"
"$cxx" -fsanitize=fuzzer,address,undefined "$probe.cpp" -o "$probe" 2>/dev/null ||
  need "$cxx cannot link libFuzzer with the sanitizers"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
       -I"$root/src" -I"$root/tests"
       -DZARPEL_VERSION="\"$(sed -n 's/^project(zarpel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")\"")

# The portable server and the platform's test double; nothing of the host.
sources=("$root"/src/platform/*.cpp "$root"/src/textfile/*.cpp "$root"/src/request/*.cpp "$root"/src/reply/*.cpp "$root"/src/failure/*.cpp "$root"/src/run/*.cpp)
for f in memory_file_system faulty_file_system fake_platform bbs_run; do
  sources+=("$root/tests/support/$f.cpp")
done

compile() {  # source object: rebuilt when the source or a header it reads changed
  local src=$1 obj=$2
  if [[ -f "$obj" && -f "$obj.d" ]]; then
    local stale=0 dep
    for dep in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$obj.d"); do
      [[ "$dep" -nt "$obj" ]] && { stale=1; break; }
    done
    ((stale)) || return 0
  fi
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -MMD -MF "$obj.d" -c "$src" -o "$obj"
}
objects=()
pids=()
for src in "${sources[@]}"; do
  rel=${src#"$root"/}
  obj="$out/obj/${rel//\//_}.o"
  objects+=("$obj")
  compile "$src" "$obj" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

for target in field_reader_fuzz run_fuzz; do
  obj="$out/obj/fuzz_$target.o"
  compile "$root/fuzz/$target.cpp" "$obj"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$obj" "${objects[@]}" -o "$out/$target"
done
echo "fuzz: built $out/field_reader_fuzz and $out/run_fuzz" >&2
