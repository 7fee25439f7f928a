#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, then a bounded fuzz run.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
jobs=$(nproc)
"$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$root/tools/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DKELDRIM_SANITIZE=ON -DKELDRIM_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The one library leak we accept (libdbus at SDL start-up under X); nothing wider.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
status=0
passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for tree in build build-asan; do
  echo "== tests ($tree)"
  ctest --test-dir "$root/$tree" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=1
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  if [ -z "$summary" ]; then
    status=1
  else
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
done
echo "== fuzz run of the response-to-audio path (bounded)"
if "$root/tools/fuzz.sh" "${KELDRIM_FUZZ_SECONDS:-20}" >"$log" 2>&1; then
  tail -3 "$log"
  passed=$((passed + 1))
else
  cat "$log"
  failed=$((failed + 1))
  status=1
fi
echo "tests: $passed passed, $failed failed"
exit $status
