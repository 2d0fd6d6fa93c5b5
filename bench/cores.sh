#!/usr/bin/env bash
# Measures how sonfex-cli and the window use the machine's cores, every
# figure a ratio of times taken in one hyperfine run (or one benchmark
# iteration), in sections:
#   scaling: `sonfex-cli extract --mp3 --speech --embedded` of the games set
#            (games/f1 ... f6, 330 game-like movies) with --jobs 1, 2, 4, 8,
#            ... and the number of cores; target: --jobs N at least 0.8 x N
#            times as fast as --jobs 1. In the same run, as the machine's own
#            ceiling, N separate `sonfex-cli encode` processes of one WAV at
#            once against one alone: how much faster N cores do N times the
#            same work when nothing at all is shared;
#   one:     the game with 12 long sounds (one-game.swf, 280 s of audio, the
#            longest 46 s) with --mp3, --jobs 1 against a job per core;
#            target 0.7 x min(12, cores). In the same run, the walk alone (WAV
#            out) and the encoding of its longest sound alone, which bound
#            what any number of cores can give while a sound is encoded on one;
#   window:  the window's "转换" of that movie with one worker and with a
#            worker per core against `sonfex-cli extract --mp3 --jobs 1`
#            (sonfex_app_bench, BM_ConvertOneMovie); needs a build with the
#            windows;
#   memory:  the peak memory (/usr/bin/time -v) of the games set and of the
#            one movie, against the movie plus 16 MiB per worker.
# Usage: bench/cores.sh [RUNS] [SECTION...]   (RUNS default 3; all sections
# when none is named; BUILD_DIR selects the build, BUILD_TYPE the type of a
# new one; SONFEX_CLI times another sonfex-cli, see prepare.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
sections=("${@:2}")
[ ${#sections[@]} -eq 0 ] && sections=(scaling one window memory)
wants() { [[ " ${sections[*]} " == *" $1 "* ]]; }
cores=$(nproc)

. bench/prepare.sh cores games
games=$work/games
one=$work/one-game.swf

# Columns of a hyperfine CSV row ($2, 1-based after the header): mean, σ,
# median, fastest and slowest run, in seconds.
col() { awk -F, -v row="$2" -v c="$3" 'NR == row + 1 { print $c }' "$1"; }
mean() { col "$1" "$2" 2; }
sd() { col "$1" "$2" 3; }
median() { col "$1" "$2" 4; }
cpu() { awk -F, -v row="$2" 'NR == row + 1 { print $5 + $6 }' "$1"; }  # mean user + system
fastest() { col "$1" "$2" 7; }
slowest() { col "$1" "$2" 8; }
# Row a against row b: the ratio of their means (b / a: how many times as
# fast a is) with its σ, as hyperfine propagates it.
speedup() {  # csv slow-row fast-row
  awk -v m1="$(mean "$1" "$2")" -v s1="$(sd "$1" "$2")" -v m2="$(mean "$1" "$3")" -v s2="$(sd "$1" "$3")" \
    'BEGIN { r = m1 / m2; printf "%.2f ± %.2f", r, r * sqrt((s1 / m1) ^ 2 + (s2 / m2) ^ 2) }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
at_least() { awk -v v="$1" -v target="$2" 'BEGIN { print (v >= target) ? "met" : "MISSED" }'; }
at_most() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "MISSED" }'; }
times() {  # csv row: "median (fastest to slowest)"
  awk -v m="$(median "$1" "$2")" -v a="$(fastest "$1" "$2")" -v b="$(slowest "$1" "$2")" \
    'BEGIN { printf "%7.3f s (%.3f to %.3f)", m, a, b }'
}
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
remove_outputs="find $games -type f ! -name '*.swf' -delete"

# --jobs 1, 2, 4, ... below the cores, then the cores.
counts=()
for ((n = 1; n < cores; n *= 2)); do counts+=("$n"); done
counts+=("$cores")

# The game's sounds as WAV files: the encoders' input, and its longest sound.
"$cli" extract --jobs 1 --out "$work/wav" "$one" >/dev/null
longest=$work/wav/one-game_001.wav  # 46 s, 44.1 kHz stereo
encoder_input=$work/wav/one-game_005.wav  # 25 s, 44.1 kHz stereo

echo
echo "Machine: $cores x $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM, load $(load)"
echo "sonfex-cli: $cli"

if wants scaling; then
  echo "Timing the games set with --jobs ${counts[*]} and the machine's ceiling ($runs runs each, load $(load)) ..."
  commands=()
  for n in "${counts[@]}"; do
    commands+=(--command-name "jobs $n" "$cli extract --mp3 --speech --embedded --jobs $n $games")
  done
  for n in "${counts[@]}"; do
    commands+=(--command-name "$n encoders" \
      "sh -c 'for i in \$(seq $n); do \"$cli\" encode \"$encoder_input\" \"$work/enc\$i.mp3\" >/dev/null & done; wait'")
  done
  hyperfine -N --style basic --warmup 1 --runs "$runs" \
    --prepare "sh -c \"$remove_outputs; rm -f $work/enc*.mp3\"" \
    "${commands[@]}" --export-csv "$work/scaling.csv" >/dev/null
  sh -c "$remove_outputs"

  echo
  echo "Games set: $(find "$games" -name '*.swf' | wc -l) movies, $(du -sm "$games" | cut -f1) MB; load at the end $(load)"
  echo "  CPU: the CPU time (user + system) of the same work against one job, or one encoder alone"
  echo "  --jobs   median (fastest to slowest)     speed-up (means, ±σ)   target          CPU     N encoders: speed-up  CPU"
  row=0
  one_enc=$((1 + ${#counts[@]}))
  for n in "${counts[@]}"; do
    row=$((row + 1))
    enc_row=$((row + ${#counts[@]}))
    s=$(speedup "$work/scaling.csv" 1 "$row")
    target=$(awk -v n="$n" 'BEGIN { printf "%.2f", 0.8 * n }')
    # N encoders do N times the work of one: their speed-up is N x t(1) / t(N).
    ceiling=$(awk -v n="$n" -v one="$(mean "$work/scaling.csv" "$one_enc")" \
      -v all="$(mean "$work/scaling.csv" "$enc_row")" 'BEGIN { printf "%.2f", n * one / all }')
    cpu_jobs=$(ratio "$(cpu "$work/scaling.csv" "$row")" "$(cpu "$work/scaling.csv" 1)")
    cpu_enc=$(awk -v n="$n" -v one="$(cpu "$work/scaling.csv" "$one_enc")" \
      -v all="$(cpu "$work/scaling.csv" "$enc_row")" 'BEGIN { printf "%.2f", all / (n * one) }')
    printf '  %-7s  %-32s  %-20s   >= %-5s %-6s  %-6s  %-20s  %s\n' "$n" "$(times "$work/scaling.csv" "$row")" "$s" \
      "$target" "$(at_least "${s%% *}" "$target")" "$cpu_jobs" "$ceiling" "$cpu_enc"
  done
fi

if wants one; then
  echo "Timing the game with 12 long sounds ($runs runs each, load $(load)) ..."
  hyperfine -N --style basic --warmup 1 --runs "$runs" \
    --prepare "rm -rf $work/one $work/longest.mp3" \
    --command-name "jobs 1" "$cli extract --mp3 --jobs 1 --out $work/one $one" \
    --command-name "jobs $cores" "$cli extract --mp3 --jobs $cores --out $work/one $one" \
    --command-name "walk alone" "$cli extract --jobs 1 --out $work/one $one" \
    --command-name "longest sound alone" "$cli encode $longest $work/longest.mp3" \
    --export-csv "$work/one.csv" >/dev/null
  rm -rf "$work/one" "$work/longest.mp3"
  s=$(speedup "$work/one.csv" 1 2)
  target=$(awk -v c="$cores" 'BEGIN { printf "%.2f", 0.7 * (c < 12 ? c : 12) }')
  t1=$(mean "$work/one.csv" 1)
  walk=$(mean "$work/one.csv" 3)
  enc=$(mean "$work/one.csv" 4)
  cat <<EOF

One movie, 12 long sounds ($(mib $(( $(stat -c %s "$one") / 1024 )))), --mp3; load at the end $(load)
  --jobs 1                  $(times "$work/one.csv" 1)
  $(printf '%-24s' "--jobs $cores")  $(times "$work/one.csv" 2)
  speed-up                  $s   target >= $target: $(at_least "${s%% *}" "$target")
  the walk alone (WAV out)  $(times "$work/one.csv" 3)
  the longest sound alone   $(times "$work/one.csv" 4)
  bound while a sound is encoded on one core: --jobs 1 / the longest sound $(ratio "$t1" "$enc");
    with the encodings after the walk: --jobs 1 / (walk + longest sound) $(ratio "$t1" "$(awk -v a="$walk" -v b="$enc" 'BEGIN { print a + b }')")
EOF
fi

if wants window; then
  if grep -q '^SONFEX_CORE_ONLY:BOOL=ON' "$build/CMakeCache.txt"; then
    echo
    echo "The window: skipped, $build is a build without the windows (SONFEX_CORE_ONLY)"
  else
    echo "Timing the window's 转换 of the game with 12 long sounds ($runs repetitions, load $(load)) ..."
    cmake --build "$build" --target sonfex_app_bench >/dev/null
    QT_QPA_PLATFORM=offscreen "$build/bench/sonfex_app_bench" --benchmark_filter=BM_ConvertOneMovie \
      --benchmark_repetitions="$runs" --benchmark_format=csv >"$work/window.csv" 2>/dev/null
    echo
    echo "The window's 转换 of that movie, MP3 on, against sonfex-cli extract --mp3 --jobs 1 in the same iteration; load at the end $(load)"
    target=$(awk -v c="$cores" 'BEGIN { printf "%.2f", 0.7 * (c < 12 ? c : 12) }')
    # The CSV's header names the counters' columns.
    awk -F, -v target="$target" '
      NR == 1 { for (i = 1; i <= NF; ++i) { name = $i; gsub(/"/, "", name); col[name] = i }; next }
      $1 ~ /_(mean|median|stddev|cv)"?$/ { next }
      {
        workers = $col["workers"]; key = (workers == 1) ? "1 worker" : workers " workers"
        n[key]++; t[key] = t[key] sprintf("%s%.0f", n[key] > 1 ? ", " : "", $col["real_time"])
        s[key] = s[key] sprintf("%s%.2f", n[key] > 1 ? ", " : "", $col["speedup"])
        j[key] = j[key] sprintf("%s%.2f", n[key] > 1 ? ", " : "", $col["jobs_ratio"])
        if (n[key] == 1 || $col["speedup"] < lo[key]) lo[key] = $col["speedup"]
        if (n[key] == 1 || $col["speedup"] > hi[key]) hi[key] = $col["speedup"]
        if (!(key in n0)) { n0[key] = 1; keys[++count] = key }
        order[key] = workers
      }
      END {
        for (k = 1; k <= count; ++k) {
          key = keys[k]
          printf "  %-11s window %s ms; speed-up over --jobs 1: %s", key, t[key], s[key]
          if (order[key] > 1) printf "   (target >= %s: %s)", target, (lo[key] >= target) ? "met" : (hi[key] >= target ? "met in some" : "MISSED")
          if (order[key] > 1) printf "\n  %-11s window / --jobs %s: %s", "", order[key], j[key]
          printf "\n"
        }
      }' "$work/window.csv"
  fi
fi

if wants memory; then
  echo "Measuring peak memory ..."
  largest=$(find "$games" -name '*.swf' -printf '%s\n' | sort -n | tail -1)
  mem_games=$(peak_kib "$cli" extract --mp3 --speech --embedded --jobs "$cores" "$games"); sh -c "$remove_outputs"
  mem_one_1=$(peak_kib "$cli" extract --mp3 --jobs 1 --out "$work/one" "$one"); rm -rf "$work/one"
  mem_one_all=$(peak_kib "$cli" extract --mp3 --jobs "$cores" --out "$work/one" "$one"); rm -rf "$work/one"
  limit() { echo $(( ($1 + $2 * 16 * 1024 * 1024) / 1024 )); }  # movie bytes, workers -> KiB
  limit_games=$(limit "$largest" "$cores")
  limit_one_1=$(limit "$(stat -c %s "$one")" 1)
  limit_one_all=$(limit "$(stat -c %s "$one")" "$cores")
  cat <<EOF

Peak memory (maximum resident set size), limit: the largest movie + 16 MiB per worker
  games set, --jobs $cores           $(mib "$mem_games")   limit $(mib "$limit_games")   $(at_most "$mem_games" "$limit_games")
  one movie, --mp3 --jobs 1      $(mib "$mem_one_1")   limit $(mib "$limit_one_1")   $(at_most "$mem_one_1" "$limit_one_1")
  one movie, --mp3 --jobs $cores     $(mib "$mem_one_all")   limit $(mib "$limit_one_all")   $(at_most "$mem_one_all" "$limit_one_all")
EOF
fi
