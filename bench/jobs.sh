#!/usr/bin/env bash
# Times sonfex-cli extract on a folder of 40 generated movies with one job
# and with a job per core, and prints the speed-up against the target of
# 0.9 x the number of cores:
#   - jobs/: 40 movies of a one-minute 44.1 kHz stereo ADPCM stream (WAV out);
#   - jobs-mp3/: 40 movies of a ten-second one, converted to MP3 (--mp3).
# Usage: bench/jobs.sh [RUNS]   (BUILD_DIR selects the build, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
cores=$(nproc)

. bench/prepare.sh jobs jobs

median() { awk -F, -v row="$2" 'NR == row + 1 { print $4 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v target="$2" 'BEGIN { print (v >= target) ? "met" : "MISSED" }'; }
target=$(awk -v c="$cores" 'BEGIN { printf "%.2f", 0.9 * c }')

report() {  # name csv
  local one all
  one=$(median "$2" 1)
  all=$(median "$2" 2)
  printf '  %-28s --jobs 1 %7.3f s   --jobs %d %7.3f s   speed-up %s (target >= %s: %s)\n' \
    "$1" "$one" "$cores" "$all" "$(ratio "$one" "$all")" "$target" "$(verdict "$(ratio "$one" "$all")" "$target")"
}

for set in jobs jobs-mp3; do
  options=""
  [ "$set" = jobs-mp3 ] && options="--mp3"
  echo "Timing $set ($runs runs each) ..."
  hyperfine -N --style basic --warmup 1 --runs "$runs" \
    --prepare "rm -rf $work/out" \
    --command-name "jobs 1" "$cli extract $options --jobs 1 --out $work/out $work/$set" \
    --command-name "jobs $cores" "$cli extract $options --jobs $cores --out $work/out $work/$set" \
    --export-csv "$work/$set.csv" >/dev/null
done

cat <<EOT

Machine: $cores x $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load $(cut -d' ' -f1-3 /proc/loadavg)
Folders: 40 movies each, 44.1 kHz stereo 4-bit ADPCM streams; medians of $runs runs
EOT
report "40 x 60 s, WAV out" "$work/jobs.csv"
report "40 x 10 s, --mp3" "$work/jobs-mp3.csv"
