#!/usr/bin/env bash
# Sets up what is missing, builds what running needs, and starts the app. Extra arguments
# go to the app. The build's output goes to build/run-build.log, shown only when it fails;
# ./test.sh builds the rest (tests, benchmarks).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
mkdir -p "$root/build"
log=$root/build/run-build.log
echo "Building the app (log: build/run-build.log)..."
if ! "$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo --target keldrim_runnable \
  >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is in $log" >&2
  exit 1
fi
exec "$root/build/keldrim-itc" "$@"
