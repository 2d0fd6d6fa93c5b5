#!/usr/bin/env bash
# Measures Sonfex side by side with the reference tools, in one run:
#   - extraction of a ten-minute 44.1 kHz stereo ADPCM movie by sonfex-cli
#     against ffmpeg decoding the same movie's stream to a WAV file;
#   - EncodeWavToMp3 (sonfex-cli encode) against the lame command with its
#     default settings, on a one-minute stereo WAV file;
#   - extraction of the same movie as CWS (zlib) and as ZWS (LZMA);
#   - the peak memory of each (/usr/bin/time -v), and of the same ten minutes
#     as one ADPCM event sound.
# Prints the median times, their ratios and the peak memory against the
# targets. Usage: bench/compare.sh [RUNS]   (BUILD_DIR selects the build, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
. bench/prepare.sh compare
movie=$work/adpcm.swf
cws=$work/adpcm-cws.swf
zws=$work/adpcm-zws.swf
event=$work/adpcm-event.swf
wav=$work/song.wav
ours_wav=$work/adpcm_001.wav
ours_cws_wav=$work/adpcm-cws_001.wav
ours_zws_wav=$work/adpcm-zws_001.wav
ours_event_wav=$work/adpcm-event_001.wav

# Median wall seconds, and mean CPU seconds (user + system), of row $2
# (1-based, after the header) of a hyperfine CSV file.
median() { awk -F, -v row="$2" 'NR == row + 1 { print $4 }' "$1"; }
cpu() { awk -F, -v row="$2" 'NR == row + 1 { print $5 + $6 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# Peak resident memory in KiB of one run of a command.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
# FileLength field of a movie header: the size of its uncompressed image.
image_size() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "MISSED" }'; }

echo "Timing the extraction ($runs runs each) ..."
hyperfine -N --style basic --warmup 1 --runs "$runs" \
  --prepare "rm -f $ours_wav $work/ffmpeg.wav" \
  --command-name "sonfex-cli extract" "$cli extract $movie" \
  --command-name "ffmpeg adpcm_swf to WAV" "ffmpeg -v error -y -i $movie -map 0:a:0 $work/ffmpeg.wav" \
  --export-csv "$work/extract.csv" >/dev/null

# Both decoders must give the same samples, or the race means nothing.
"$cli" extract "$movie" >/dev/null
ffmpeg -v error -y -i "$movie" -map 0:a:0 "$work/ffmpeg.wav"
samples=$(( $(stat -c %s "$ours_wav") - 44 ))
if cmp -s <(tail -c "$samples" "$ours_wav") <(tail -c "$samples" "$work/ffmpeg.wav") &&
   [ "$(stat -c %s "$work/ffmpeg.wav")" -ge "$samples" ]; then
  same="identical"
else
  same="DIFFERENT"
fi
rm -f "$ours_wav" "$work/ffmpeg.wav"

echo "Timing CWS against ZWS ($runs runs each) ..."
hyperfine -N --style basic --warmup 1 --runs "$runs" \
  --prepare "rm -f $ours_cws_wav $ours_zws_wav" \
  --command-name "sonfex-cli extract CWS" "$cli extract $cws" \
  --command-name "sonfex-cli extract ZWS" "$cli extract $zws" \
  --export-csv "$work/compressed.csv" >/dev/null
"$cli" extract "$cws" >/dev/null
"$cli" extract "$zws" >/dev/null
cmp -s "$ours_cws_wav" "$ours_zws_wav" && same_zws="identical" || same_zws="DIFFERENT"
rm -f "$ours_cws_wav" "$ours_zws_wav"

echo "Timing the MP3 encoding ($runs runs each) ..."
hyperfine -N --style basic --warmup 1 --runs "$runs" \
  --prepare "rm -f $work/ours.mp3 $work/lame.mp3" \
  --command-name "sonfex-cli encode" "$cli encode $wav $work/ours.mp3" \
  --command-name "lame (defaults)" "lame --quiet $wav $work/lame.mp3" \
  --export-csv "$work/encode.csv" >/dev/null

echo "Measuring peak memory ..."
mem_ours=$(peak_kib "$cli" extract "$movie"); rm -f "$ours_wav"
mem_cws=$(peak_kib "$cli" extract "$cws"); rm -f "$ours_cws_wav"
mem_zws=$(peak_kib "$cli" extract "$zws"); rm -f "$ours_zws_wav"
mem_event=$(peak_kib "$cli" extract "$event"); rm -f "$ours_event_wav"
mem_ffmpeg=$(peak_kib ffmpeg -v error -y -i "$movie" -map 0:a:0 "$work/ffmpeg.wav"); rm -f "$work/ffmpeg.wav"
mem_encode=$(peak_kib "$cli" encode "$wav" "$work/ours.mp3")
mem_lame=$(peak_kib lame --quiet "$wav" "$work/lame.mp3")

t_ours=$(median "$work/extract.csv" 1)
t_ffmpeg=$(median "$work/extract.csv" 2)
t_encode=$(median "$work/encode.csv" 1)
t_lame=$(median "$work/encode.csv" 2)
c_ours=$(cpu "$work/extract.csv" 1)
c_ffmpeg=$(cpu "$work/extract.csv" 2)
c_encode=$(cpu "$work/encode.csv" 1)
c_lame=$(cpu "$work/encode.csv" 2)
r_extract=$(ratio "$t_ours" "$t_ffmpeg")
r_encode=$(ratio "$t_encode" "$t_lame")
t_cws=$(median "$work/compressed.csv" 1)
t_zws=$(median "$work/compressed.csv" 2)

movie_bytes=$(stat -c %s "$movie")
cws_bytes=$(stat -c %s "$cws")
limit_fws=$(( (movie_bytes + 16 * 1024 * 1024) / 1024 ))
limit_cws=$(( ($(image_size "$cws") + cws_bytes + 16 * 1024 * 1024) / 1024 ))
zws_bytes=$(stat -c %s "$zws")
event_bytes=$(stat -c %s "$event")
limit_zws=$(( ($(image_size "$zws") + zws_bytes + 16 * 1024 * 1024) / 1024 ))
limit_event=$(( (event_bytes + 16 * 1024 * 1024) / 1024 ))

cat <<EOF

Machine: $(nproc) x $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM, load $(cut -d' ' -f1-3 /proc/loadavg)
Movie: $(mib $((movie_bytes / 1024))) FWS, $(mib $((cws_bytes / 1024))) CWS, $(mib $((zws_bytes / 1024))) ZWS (10 min, 44.1 kHz stereo ADPCM 4-bit); WAV: 60 s, 44.1 kHz stereo 16-bit

$runs runs each         median wall    mean CPU (user+sys)
  sonfex-cli extract        $(printf '%8.3f s' "$t_ours")    $(printf '%8.3f s' "$c_ours")
  ffmpeg to WAV             $(printf '%8.3f s' "$t_ffmpeg")    $(printf '%8.3f s' "$c_ffmpeg")
  ratio                     $(printf '%8s  ' "$r_extract")    $(printf '%8s  ' "$(ratio "$c_ours" "$c_ffmpeg")")   target <= 0.5 (wall): $(verdict "$r_extract" 0.5)
  decoded samples           $same
  sonfex-cli encode         $(printf '%8.3f s' "$t_encode")    $(printf '%8.3f s' "$c_encode")
  lame (defaults)           $(printf '%8.3f s' "$t_lame")    $(printf '%8.3f s' "$c_lame")
  ratio                     $(printf '%8s  ' "$r_encode")    $(printf '%8s  ' "$(ratio "$c_encode" "$c_lame")")   target <= 1.05 (wall): $(verdict "$r_encode" 1.05)
  sonfex-cli extract CWS    $(printf '%8.3f s' "$t_cws")
  sonfex-cli extract ZWS    $(printf '%8.3f s' "$t_zws")    ZWS/CWS $(ratio "$t_zws" "$t_cws"), samples $same_zws

Peak memory (maximum resident set size)
  extract FWS               $(mib "$mem_ours")    limit $(mib "$limit_fws") (movie + 16 MiB)   $(verdict "$mem_ours" "$limit_fws")
  extract CWS               $(mib "$mem_cws")    limit $(mib "$limit_cws") (image + compressed + 16 MiB)   $(verdict "$mem_cws" "$limit_cws")
  extract ZWS               $(mib "$mem_zws")    limit $(mib "$limit_zws") (image + compressed + 16 MiB)   $(verdict "$mem_zws" "$limit_zws")
  extract, event sound      $(mib "$mem_event")    limit $(mib "$limit_event") (movie + 16 MiB)   $(verdict "$mem_event" "$limit_event")
  ffmpeg to WAV             $(mib "$mem_ffmpeg")
  sonfex-cli encode         $(mib "$mem_encode")
  lame (defaults)           $(mib "$mem_lame")
EOF
