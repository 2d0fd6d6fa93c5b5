#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Among
# them one builds the Debian package as scripts/make-deb.sh does, so the
# tools that build and check it are installed too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2
