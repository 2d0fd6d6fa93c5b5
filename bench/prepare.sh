# Sourced by the timing scripts (compare.sh, jobs.sh, cores.sh): installs what they
# need, builds sonfex-cli and the file generator in $BUILD_DIR (default
# build), and writes the generated movies and WAV files of the named sets
# (see sonfex-benchgen; all when none is named) into a new folder, removed on
# exit. Sets build, cli and work. A new build is of BUILD_TYPE (default
# RelWithDebInfo). SONFEX_CLI times another sonfex-cli (an older build, for
# figures before a change) in place of the one built here.
# Usage: . bench/prepare.sh NAME [SET...]
build=${BUILD_DIR:-build}

scripts/install-deps.sh --bench
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DSONFEX_CORE_ONLY=ON >/dev/null
elif ! grep -q '^SONFEX_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DSONFEX_BENCH=ON >/dev/null
fi
cmake --build "$build" --target sonfex-cli sonfex-benchgen -j2 >/dev/null
build=$(cd "$build" && pwd)
cli=${SONFEX_CLI:-$build/cli/sonfex-cli}

work=$(mktemp -d "${TMPDIR:-/tmp}/sonfex-$1-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Writing the test files into $work ..."
"$build/bench/sonfex-benchgen" "$work" "${@:2}"
