#!/usr/bin/env bash
# Draws the skin's images again (background and button faces in Chinese and in
# English, icons, toolbar strip) and rewrites the committed files in
# res/images. Run it after changing res/generator; the generator needs the CJK
# font of install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target make_skin
QT_QPA_PLATFORM=offscreen build/res/make_skin res/images
git status --short res/images
