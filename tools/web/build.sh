#!/usr/bin/env bash
# Builds the web version into build/web/: tools/web/build.sh [--tests]
# Installs what is missing (deps/debian-packages.txt, apt's source entries), builds the
# C libraries for wasm once (tools/web/build-libs.sh, cached in build/web-libs), then the
# app with the "web" preset. --tests also puts playwright-core from npm into
# build/web-test (the browser tests drive Debian's chromium with it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/tools/setup.sh"
"$root/tools/web/enable-sources.sh"
# emcc's optimiser loads Debian's node modules (acorn) from there.
export NODE_PATH=/usr/share/nodejs
start=$SECONDS
"$root/tools/web/build-libs.sh" "$root/build/web-libs"
tree=$root/build/wasm
if [ ! -f "$tree/build.ninja" ]; then
  cmake --preset web -S "$root" >/dev/null
fi
cmake --build "$tree" -j "$(nproc)"
echo "web build: $root/build/web ready in $((SECONDS - start)) s"

if [ "${1:-}" = "--tests" ]; then
  if ! command -v npm >/dev/null; then
    echo "web build: no npm here; installing Debian's"
    run=()
    [ "$(id -u)" -eq 0 ] || run=(sudo)
    DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -qq --no-install-recommends npm
  fi
  # One version, from the lock file in tests/web; no browser download (the system chromium).
  tests=$root/build/web-test
  mkdir -p "$tests"
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$tests/"
  if [ ! -f "$tests/node_modules/playwright-core/package.json" ] ||
    ! cmp -s "$root/tests/web/package-lock.json" "$tests/node_modules/.package-lock.json.copy"; then
    (cd "$tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
    cp "$root/tests/web/package-lock.json" "$tests/node_modules/.package-lock.json.copy"
  fi
fi
