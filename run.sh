#!/usr/bin/env bash
# Sets up what is missing, builds what running needs, and starts the app. Extra arguments
# go to the app. The build's output goes to build/run-build.log, shown only when it fails;
# ./test.sh builds the rest (tests, benchmarks).
#   ./run.sh --web [--port N]   builds the web version (build/web/) and serves it on
#                               127.0.0.1 (port 8080 unless given), printing the address
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--web" ]; then
  shift
  port=8080
  while [ $# -gt 0 ]; do
    case $1 in
      --port) port=${2:?--port needs a number}; shift 2 ;;
      --port=*) port=${1#--port=}; shift ;;
      *) echo "run.sh --web: unknown option $1 (only --port N)" >&2; exit 2 ;;
    esac
  done
  "$root/tools/web/build.sh"
  exec python3 "$root/tools/web/serve.py" "$root/build/web" "$port"
fi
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
