#!/usr/bin/env bash
# Gives apt a source-package entry for every binary entry it has, so that
# `apt-get source` can fetch the libraries the web build compiles for wasm.
# Reads the machine's own entries (deb822 .sources files and one-line .list files) and
# writes them again as deb-src, once; a machine that already has deb-src entries is left as it is.
set -euo pipefail
list=/etc/apt/sources.list.d/keldrim-web-src.sources
if grep -rqsE '^\s*(Types:.*deb-src|deb-src\s)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  exit 0
fi
run=()
[ "$(id -u)" -eq 0 ] || run=(sudo)
tmp=$(mktemp)
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # Only the files apt reads (not those renamed away); one deb822 paragraph at a time.
  awk 'BEGIN { RS=""; ORS="\n\n" } /(^|\n)Types:([^\n]*[ \t])?deb([ \t]|\n|$)/ {
         sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n -E 's/^\s*deb(\s)/deb-src\1/p' "$f" >>"${tmp}.list"
done
if [ -s "$tmp" ]; then
  "${run[@]}" install -m 0644 "$tmp" "$list"
fi
if [ -s "${tmp}.list" ]; then
  "${run[@]}" install -m 0644 "${tmp}.list" "${list%.sources}.list"
fi
rm -f "$tmp" "${tmp}.list"
"${run[@]}" apt-get update -qq
