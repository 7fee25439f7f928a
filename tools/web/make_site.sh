#!/usr/bin/env bash
# Assembles the static page folder: tools/web/make_site.sh OUT_DIR SITE_DIR VERSION
# OUT_DIR holds emcc's keldrim-itc.js/.wasm/.data; SITE_DIR gets those, the page, its
# script, the service worker, the web app manifest, icons drawn from the packaging SVG
# (rsvg-convert) and the app's data folder (the help page).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
site=$2
version=$3
mkdir -p "$site/icons"
cp "$out/keldrim-itc.js" "$out/keldrim-itc.wasm" "$out/keldrim-itc.data" "$site/"
sed "s/@VERSION@/$version/g" "$here/index.html" >"$site/index.html"
cp "$here/page.js" "$site/page.js"
svg=$root/packaging/org.keldrim.itc.svg
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$site/icons/icon-$size.png"
done
cp "$svg" "$site/icons/icon.svg"
cat >"$site/manifest.webmanifest" <<JSON
{
  "name": "KELDRIM ITC",
  "short_name": "KELDRIM",
  "description": "ITC receiver panel",
  "start_url": "./",
  "scope": "./",
  "display": "standalone",
  "orientation": "portrait",
  "background_color": "#1b1f1a",
  "theme_color": "#1b1f1a",
  "icons": [
    {"src": "icons/icon-192.png", "sizes": "192x192", "type": "image/png"},
    {"src": "icons/icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any maskable"},
    {"src": "icons/icon.svg", "sizes": "any", "type": "image/svg+xml"}
  ],
  "version": "$version"
}
JSON
rm -rf "$site/data"
cp -r "$root/data" "$site/data"
# The worker's cache is named after the build, so a new build replaces what phones keep.
stamp=$(cat "$site/keldrim-itc.wasm" "$site/keldrim-itc.data" "$site/keldrim-itc.js" \
  "$site/page.js" "$site/index.html" | sha256sum | cut -c1-12)
files=$(cd "$site" && find . -type f ! -name sw.js | sed 's|^\./||' | sort |
  sed 's/.*/"&"/' | paste -sd, -)
files="\"./\",$files"
sed -e "s/@VERSION@/$version/g" -e "s/@STAMP@/$stamp/g" -e "s|@FILES@|$files|" \
  "$here/sw.js" >"$site/sw.js"
echo "page in $site ($(du -sh "$site" | cut -f1))"
