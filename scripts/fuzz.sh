#!/usr/bin/env bash
# Coverage-guided fuzzing of the readers of outside text (fuzz/): installs clang when missing,
# builds the harnesses in build-fuzz/ with libFuzzer, AddressSanitizer and halting UBSan (the
# platform and core libraries with the same sanitizers), then runs each harness for the given
# seconds (default 60; 0 only builds) from its seeds in fuzz/corpus/<harness>/ with the
# dictionary of its format. New interesting inputs go to build-fuzz/corpus/<harness>/; a crash,
# hang (-timeout=10), out-of-memory (-rss_limit_mb=2048), leak or sanitizer report leaves its
# input under fuzz/crashes/<harness>/, which the plain drivers of ./test then read every run.
#   scripts/fuzz.sh [HARNESS|all] [SECONDS]
# Non-zero when a harness stopped on a finding. Not part of ./test.
set -euo pipefail
. "$(dirname "$0")/common.sh"

HARNESSES=(commands results values compressed packet packetjson formula sql restxml restjson soap formfields entitydef workbook)
which=${1:-all}
seconds=${2:-60}
if [ "$which" = all ]; then
  selected=("${HARNESSES[@]}")
elif [[ " ${HARNESSES[*]} " == *" $which "* ]]; then
  selected=("$which")
else
  echo "usage: $0 [all|${HARNESSES[*]// /|}] [SECONDS]" >&2
  exit 2
fi

# The dictionary of each harness's format.
dictionary_of() {
  case "$1" in
  commands | results | values | restxml | soap | workbook) echo xml ;;
  packet) echo packet ;;
  packetjson | restjson) echo json ;;
  compressed) echo compressed ;;
  formula) echo formula ;;
  sql) echo sql ;;
  formfields) echo formfields ;;
  entitydef) echo entitydef ;;
  esac
}

install_clang() {
  local missing=()
  for p in clang libclang-rt-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

qv_install_deps
install_clang

export QV_BUILD=$QV_ROOT/build-fuzz
if [ ! -f "$QV_BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$QV_ROOT" -B "$QV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
qv_build "${selected[@]/#/fuzz_}"
[ "$seconds" -gt 0 ] || exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
status=0
summary=()
mkdir -p "$QV_BUILD/logs"
for h in "${selected[@]}"; do
  work=$QV_BUILD/corpus/$h
  crashes=$QV_ROOT/fuzz/crashes/$h
  log=$QV_BUILD/logs/$h.log
  mkdir -p "$work" "$crashes" "$QV_ROOT/fuzz/corpus/$h"
  echo "== $h (${seconds}s)"
  if ! "$QV_BUILD/bin/fuzz_$h" "$work" "$QV_ROOT/fuzz/corpus/$h" \
    -dict="$QV_ROOT/fuzz/dict/$(dictionary_of "$h").dict" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1; then
    status=1
    echo "finding: see $log and $crashes/"
  fi
  execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  cov=$(grep -Eo 'cov: [0-9]+' "$log" | tail -1 || true)
  summary+=("$h: executions ${execs:-?}, ${cov:-cov: ?}")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
