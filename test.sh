#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, a bounded fuzz run, then the web
# version (build/web/) and its browser tests in headless chromium.
# KELDRIM_WERROR=ON builds with warnings as errors (CI does).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
jobs=$(nproc)
werror=-DKELDRIM_WERROR=${KELDRIM_WERROR:-OFF}
"$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror"
"$root/tools/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DKELDRIM_SANITIZE=ON \
  -DKELDRIM_BENCH=OFF "$werror"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The one library leak we accept (libdbus at SDL start-up under X); nothing wider.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
status=0
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reads one attribute of the <testsuite> element of a JUnit report.
attribute() {
  tr '\n\t' '  ' <"$2" | sed -n -E "s/.*<testsuite [^>]*\\b$1=\"([0-9]+)\".*/\\1/p"
}

for tree in build build-asan; do
  echo "== tests ($tree)"
  report=$work/$tree.xml
  # Pass or fail is ctest's exit status; the report only gives the figures to print.
  if ! ctest --test-dir "$root/$tree" --output-on-failure -j "$jobs" --output-junit "$report"; then
    status=1
  fi
  total=$(attribute tests "$report" 2>/dev/null || true)
  bad=$(attribute failures "$report" 2>/dev/null || true)
  skipped=$(attribute skipped "$report" 2>/dev/null || true)
  if [ -z "$total" ] || [ -z "$bad" ]; then
    echo "no test report from ctest in $tree"
    status=1
    failed=$((failed + 1))
    continue
  fi
  passed=$((passed + total - bad - ${skipped:-0}))
  failed=$((failed + bad))
done
echo "== fuzz runs of every reader of outside bytes (bounded, each target)"
log=$work/fuzz.log
if "$root/tools/fuzz.sh" "${KELDRIM_FUZZ_SECONDS:-20}" >"$log" 2>&1; then
  tail -3 "$log"
  passed=$((passed + 1))
else
  cat "$log"
  failed=$((failed + 1))
  status=1
fi
echo "== web version and its browser tests"
# A web build that fails is a failed test, never a skip.
log=$work/web-build.log
if "$root/tools/web/build.sh" --tests >"$log" 2>&1; then
  tail -1 "$log"
  weblog=$work/web-test.log
  NODE_PATH=$root/build/web-test/node_modules node "$root/tests/web/web_test.js" \
    "$root/build/web" "$root/build/web-test" 2>&1 | tee "$weblog" || true
  line=$(grep -E '^web: [0-9]+ passed, [0-9]+ failed$' "$weblog" | tail -1 || true)
  if [ -z "$line" ]; then
    echo "the browser tests ended without their closing line"
    failed=$((failed + 1))
    status=1
  else
    web_passed=$(echo "$line" | sed -E 's/^web: ([0-9]+) passed.*/\1/')
    web_failed=$(echo "$line" | sed -E 's/.* ([0-9]+) failed$/\1/')
    passed=$((passed + web_passed))
    failed=$((failed + web_failed))
    [ "$web_failed" -eq 0 ] || status=1
  fi
else
  tail -40 "$log"
  echo "the web version did not build"
  failed=$((failed + 1))
  status=1
fi
echo "tests: $passed passed, $failed failed"
exit $status
