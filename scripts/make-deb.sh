#!/usr/bin/env bash
# Builds the Debian package of Sonfex, sonfex_VERSION_ARCH.deb, into OUTDIR
# (default dist/): a Release build of sonfex, sonfex-cli and scoopa with
# Debian's build flags, packed by CPack, then checked by lintian (which fails
# the script on an error).
#
#   scripts/make-deb.sh [OUTDIR]
#
# The build goes into build-deb/, or the folder BUILD_DIR names; JOBS sets
# how many compilers run at once (default 2).
set -euo pipefail
outdir=$(realpath -m -- "${1:-dist}")
build=$(realpath -m -- "${BUILD_DIR:-$(dirname "$0")/../build-deb}")
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package

# Debian's flags: hardening (stack protector, fortify, relro, now) and the
# optimisation its packages are built with.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSONFEX_TESTS=OFF -DSONFEX_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "${JOBS:-2}"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$PWD/package")

mkdir -p "$outdir"
package=$(find "$build/package" -maxdepth 1 -name 'sonfex_*.deb')
cp -- "$package" "$outdir/"
package=$outdir/$(basename "$package")
echo "make-deb: $package"
lintian --fail-on error -- "$package"
