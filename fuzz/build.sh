#!/usr/bin/env bash
# Builds the fuzzers and the seed maker with clang into BUILD_DIR (default
# build-fuzz) and writes the seed corpora into fuzz/corpus-extract and
# fuzz/corpus-wav.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --fuzz
build=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target extract_fuzzer wav_fuzzer sonfex-fuzz-seeds -j"${JOBS:-2}"
mkdir -p fuzz/corpus-extract fuzz/corpus-wav
"$build"/sonfex-fuzz-seeds fuzz/corpus-extract fuzz/corpus-wav
