#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, straight from the sources, into the folder given
# (build-fuzz by default). Installs clang and its fuzzer runtime when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-fuzz}
mkdir -p "$out/obj"

fuzzer_links() {
  command -v clang++ >/dev/null || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$out/obj/probe" 2>/dev/null
}
if ! fuzzer_links; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq clang libclang-rt-14-dev
  fuzzer_links || { echo "fuzz/build.sh: clang cannot link a fuzz target" >&2; exit 1; }
fi

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=all -Isrc -I.
       -DPROXSCREEN_VERSION='"fuzz"' -Wall -Wextra)
objs=()
for src in $(find src -name '*.cpp' ! -name main.cpp | sort); do
  obj="$out/obj/$(echo "${src%.cpp}" | tr / _).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find src -name '*.hpp' -newer "$obj" -print -quit)" ]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done

link() {  # target source extra-flags...
  local target=$1 source=$2
  shift 2
  clang++ "${flags[@]}" "$@" -fsanitize=fuzzer,address,undefined "$source" "${objs[@]}" -o "$out/$target"
}
link free_form_fuzz fuzz/free_form_fuzz.cpp
link job_prx_fuzz fuzz/job_fuzz.cpp -DFUZZ_NAQ=0
link job_naq_fuzz fuzz/job_fuzz.cpp -DFUZZ_NAQ=1
echo "fuzz targets in $out: free_form_fuzz job_prx_fuzz job_naq_fuzz"
