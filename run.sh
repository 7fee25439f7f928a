#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the app. Extra arguments go to the app.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$root/build/keldrim-itc" "$@"
