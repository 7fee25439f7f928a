#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh DIR [cmake options...] [--target T]...
# A tree is configured when it has never been, and again whenever an option given here
# differs from what its cache holds, so options passed later are never silently ignored.
# Without --target every target is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
set -- "${options[@]}"
tree=$root/$dir
cache=$tree/CMakeCache.txt

# True when every option is a -DNAME[:TYPE]=VALUE that the cache already holds.
cached() {
  local option name value line
  for option in "$@"; do
    [[ $option =~ ^-D([A-Za-z0-9_]+)(:[A-Za-z]+)?=(.*)$ ]] || return 1
    name=${BASH_REMATCH[1]}
    value=${BASH_REMATCH[3]}
    line=$(grep -m1 -E "^${name}:[A-Za-z]+=" "$cache") || return 1
    [ "${line#*=}" = "$value" ] || return 1
  done
}

if [ ! -f "$tree/build.ninja" ] || [ ! -f "$cache" ] || ! cached "$@"; then
  cmake -S "$root" -B "$tree" -G Ninja "$@"
fi
cmake --build "$tree" -j "$(nproc)" "${targets[@]}"
