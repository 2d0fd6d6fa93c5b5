#!/usr/bin/env bash
# Installs what is missing, builds the main program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target sonfex
exec build/app/sonfex "$@"
