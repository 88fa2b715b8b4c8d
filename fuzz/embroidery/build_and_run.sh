#!/usr/bin/env bash
# Builds one libFuzzer target per reader family of the embroidery library
# with clang (ASan + libFuzzer) and runs each briefly, seeded with the
# golden fixtures and, when present, the shared sample files.
# Not part of the main CMake build. Usage:
#   fuzz/embroidery/build_and_run.sh [seconds per target, default 5] [family ...]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz-embroidery}"
seconds="${1:-5}"
shift || true

declare -A FAMILIES=(
  [dst]="dst,tap,dsb,dsz"
  [exp]="exp,stx"
  [jef]="jef,sew"
  [pec_pes]="pec,pes"
  [vp3]="vp3"
  [xxx]="xxx"
  [u01]="u01"
  [tbf]="tbf"
  [hus_vip_shv]="hus,vip,shv"
  [text]="csv,txt,json"
  [colour]="col,edr,inf"
  [other]="10o,100,ksm,mit,pcs"
)
selected=("$@")
if [ "${#selected[@]}" -eq 0 ]; then selected=("${!FAMILIES[@]}"); fi

# CXX may carry a launcher ("ccache clang++").
read -r -a CXX_CMD <<< "${CXX:-clang++}"
FLAGS=(-std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -I "$root/platform")

mkdir -p "$out/obj" "$out/corpus"
objs=()
for src in "$root"/platform/embroidery/*.cpp; do
  obj="$out/obj/$(basename "${src%.cpp}").o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    "${CXX_CMD[@]}" "${FLAGS[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done

status=0
for family in "${selected[@]}"; do
  formats="${FAMILIES[$family]}"
  bin="$out/fuzz_$family"
  "${CXX_CMD[@]}" "${FLAGS[@]}" -fsanitize=fuzzer -DVELUNDA_FUZZ_FORMATS="\"$formats\"" \
    "$here/fuzz_reader.cpp" "${objs[@]}" -o "$bin"
  corpus="$out/corpus/$family"
  mkdir -p "$corpus"
  cp "$root"/tests/platform/embroidery/fixtures/* "$corpus"/ 2>/dev/null || true
  if [ -d "$root/../shared/samples" ]; then
    find "$root/../shared/samples" -type f ! -name '*.tsv' -exec cp {} "$corpus"/ \;
  fi
  echo "== fuzz_$family ($formats), ${seconds}s"
  if ! "$bin" "$corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 -timeout=10 \
       -artifact_prefix="$out/crash_${family}_" -print_final_stats=1 2>"$out/fuzz_$family.log"; then
    echo "   FAILED, see $out/fuzz_$family.log"
    status=1
  else
    grep -E "stat::number_of_executed_units" "$out/fuzz_$family.log" || true
  fi
done
exit $status
