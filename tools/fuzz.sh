#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each fuzzer for a bounded time:
# tools/fuzz.sh [SECONDS] (default 60, per target). Seeds: spoken MP3s made here for the
# response-to-audio path; the corpus kept in tests/fuzz/corpus/ for the others.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRIM_FUZZ=ON
fi
cmake --build "$build" -j "$(nproc)"
corpus=$build/corpus
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for word in hello receiver spirit; do
    echo "$word" > "$work/w.txt"
    espeak-ng -w "$work/w.wav" -f "$work/w.txt"
    # Three mix bytes, then the body.
    { printf '\x80\x40\xff'; cat "$work/w.wav"; } > "$corpus/$word-wav"
    lame --quiet "$work/w.wav" "$work/w.mp3"
    { printf '\x80\x40\xff'; cat "$work/w.mp3"; } > "$corpus/$word-22k"
    lame --quiet --resample 44.1 "$work/w.wav" "$work/w.mp3"
    { printf '\x80\x40\xff'; cat "$work/w.mp3"; } > "$corpus/$word-44k"
  done
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/response_audio_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus"

# The recording reader: what the run finds goes to build-fuzz/, the kept corpus is only read.
found=$build/corpus-recording
mkdir -p "$found"
"$build/recording_reader_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/" "$found" "$root/tests/fuzz/corpus/recording"

# The readers of the app's own files, of the command line and of HTTP answers. New inputs go
# to build-fuzz/; the corpus in the tree is only read.
for target in settings_ini store_open command_line http_response; do
  found=$build/corpus-$target
  mkdir -p "$found"
  "$build/${target}_fuzz" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$found" "$root/tests/fuzz/corpus/$target"
done
