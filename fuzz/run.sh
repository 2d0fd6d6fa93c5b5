#!/usr/bin/env bash
# Runs one fuzzer on its corpus: fuzz/run.sh extract|wav [SECONDS] [libFuzzer options...]
# Crashing inputs land in BUILD_DIR/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh extract|wav [SECONDS] [options...]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
build=${BUILD_DIR:-build-fuzz}
mkdir -p "fuzz/corpus-$target" "$build/findings"
exec "$build/${target}_fuzzer" "fuzz/corpus-$target" \
  -dict="fuzz/$( [ "$target" = extract ] && echo swf || echo wav ).dict" \
  -max_len=65536 -len_control=0 -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" \
  -artifact_prefix="$build/findings/$target-" -print_final_stats=1 "$@"
