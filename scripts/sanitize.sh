#!/usr/bin/env bash
# Builds with the sanitizers and runs the tests under them, against a private PostgreSQL:
#   asan  AddressSanitizer with halting UBSan in build-asan/: every test; leaks checked in the
#         server-side programs (the web host they start included)
#   tsan  ThreadSanitizer in build-tsan/: every test that starts threads, with
#         scripts/tsan.supp (Qt's and glibc's own internals only)
#   all   both (the default)
# Test programs may follow the mode to build and run only those (e.g. `asan QVPCBaseTests`).
# Non-zero on any failed test or any sanitizer report; the reports are printed at the end.
# Not part of ./test: run it before closing work on threads, readers or memory ownership.
set -euo pipefail
mode=${1:-all}
case "$mode" in
asan | tsan | all) ;;
*)
  echo "usage: $0 [asan|tsan|all] [test program...]" >&2
  exit 2
  ;;
esac
shift || true
only=("$@")

. "$(dirname "$0")/common.sh"

# Programs whose leaks are ours to find; the client and widget programs leave what Qt's GUI,
# fonts and the embedded browser keep until exit.
SERVER_PROGRAMS="QVPlatformTests|QVPCBaseTests|QVASBaseTests|QVWebTests|QVLayerTests"
CLIENT_PROGRAMS="QVPCBaseGuiTests|QVDevicesTests|QVECBaseTests|QVEC70Tests"
# The programs that show the embedded browser, under Xvfb.
BROWSER_PROGRAMS="QVECBrowserTests|QVDeviceWebTests|QVECBrowseWebTests"

REPORTS=$(mktemp -d /tmp/qv-sanitize.XXXXXX)
status=0
summary=()

cleanup() {
  qv_stop_pg
}
trap cleanup EXIT

# Builds into the folder with the flags, from the project's own build function (the compiler
# cache is shared with the ordinary build; the flags keep their objects apart).
# The test programs list their tests at build time: no leak or race check fails that listing.
sanitized_build() {
  local dir=$1 compile=$2 link=$3
  local targets=()
  [ ${#only[@]} -gt 0 ] && targets=("${only[@]}")
  (
    export QV_BUILD=$QV_ROOT/$dir CXXFLAGS="$compile" LDFLAGS="$link"
    export ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
    if [ "$dir" = build-tsan ]; then
      # The thread checker's memory layout wants addresses that newer kernels do not randomise.
      setarch "$(uname -m)" -R bash -c '. "$0"; qv_build "$@"' "$QV_ROOT/scripts/common.sh" "${targets[@]}"
    else
      qv_build "${targets[@]}"
    fi
  )
}

# The label expression of the given programs, narrowed to those named on the command line.
labels_of() {
  local group=$1
  if [ ${#only[@]} -eq 0 ]; then
    echo "^($group)\$"
    return
  fi
  local picked=() p
  for p in "${only[@]}"; do
    [[ "|$group|" == *"|$p|"* ]] && picked+=("$p")
  done
  [ ${#picked[@]} -gt 0 ] && (
    IFS='|'
    echo "^(${picked[*]})\$"
  )
  return 0
}

# Runs the tests of the labels (and name expression) in the folder with the given
# environment; records how many ran.
run_tests() {
  local name=$1 dir=$2 labels=$3 names=$4 runner=()
  shift 4
  [ "$name" = tsan ] && runner=(setarch "$(uname -m)" -R)
  [ -n "$labels" ] || return 0
  local log=$REPORTS/ctest-$name.log args=(-L "$labels")
  [ -n "$names" ] && args+=(-R "$names")
  echo "== $name"
  if ! (
    export "$@"
    "${runner[@]}" ctest --test-dir "$QV_ROOT/$dir" "${args[@]}" --output-on-failure -j "${QV_JOBS:-$(nproc)}" --timeout 1800
  ) 2>&1 | tee "$log"; then
    status=1
  fi
  local counted
  counted=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
  summary+=("$name: ${counted:-no tests ran}")
  grep -q 'No tests were found' "$log" && status=1
  return 0
}

run_asan() {
  sanitized_build build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    "-fsanitize=address,undefined"
  local ubsan="UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/ubsan"
  local asan="halt_on_error=1:log_path=$REPORTS/asan"
  run_tests asan-server build-asan "$(labels_of "$SERVER_PROGRAMS")" "" \
    "ASAN_OPTIONS=$asan:detect_leaks=1" "$ubsan"
  run_tests asan-client build-asan "$(labels_of "$CLIENT_PROGRAMS")" "" \
    "ASAN_OPTIONS=$asan:detect_leaks=0" "$ubsan"
  # Qt WebEngine frees with another size than it allocated, inside its own code.
  run_tests asan-browser build-asan "$(labels_of "$BROWSER_PROGRAMS")" "" \
    "ASAN_OPTIONS=$asan:detect_leaks=0:new_delete_type_mismatch=0" "$ubsan"
}

# Tests that start threads: every suite of a test source that starts one, and the pool,
# invoker, session, workflow reload and web host tests and anything named for threads.
threaded_tests() {
  local suites
  suites=$(grep -rlE 'std::(thread|jthread|async)|QThread|QtConcurrent' "$QV_ROOT/tests" --include='*.cpp' --include='*.h' |
    xargs grep -ohE '^TEST(_F|_P)?\( *[A-Za-z0-9_]+' | sed -E 's/.*\( *//' | sort -u | paste -sd'|')
  echo "($suites)\\.|Thread|Concurr|Pool|Parallel|AtOnce|Invoker|Session|Reload|Watch|WebHost"
}

run_tsan() {
  sanitized_build build-tsan "-fsanitize=thread -fno-omit-frame-pointer" "-fsanitize=thread"
  local tsan="TSAN_OPTIONS=suppressions=$QV_ROOT/scripts/tsan.supp:second_deadlock_stack=1:log_path=$REPORTS/tsan"
  run_tests tsan build-tsan "$(labels_of "$SERVER_PROGRAMS|$CLIENT_PROGRAMS")" "$(threaded_tests)" "$tsan"
}

qv_install_deps
qv_start_pg
case "$mode" in
asan) run_asan ;;
tsan) run_tsan ;;
all)
  run_asan
  run_tsan
  ;;
esac

# Every report, of the test programs and of the programs they started.
shopt -s nullglob
found=("$REPORTS"/asan.* "$REPORTS"/ubsan.* "$REPORTS"/tsan.*)
for f in "${found[@]}"; do
  echo "== report $(basename "$f")"
  cat "$f"
done
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "sanitizer reports: ${#found[@]} (kept in $REPORTS)"
[ ${#found[@]} -eq 0 ] || status=1
exit $status
