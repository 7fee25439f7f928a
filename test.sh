#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
jobs=$(nproc)
"$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$root/tools/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DKELDRIM_SANITIZE=ON -DKELDRIM_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== tests (normal build)"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" || status=1
echo "== tests (ASan+UBSan build)"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" || status=1
echo "== fuzz run of the response-to-audio path (bounded)"
"$root/tools/fuzz.sh" "${KELDRIM_FUZZ_SECONDS:-20}" || status=1
exit $status
