#!/usr/bin/env bash
# Measures Sonfex side by side with the reference tools, in sections:
#   adpcm:   extraction of a ten-minute 44.1 kHz stereo ADPCM movie by
#            sonfex-cli against ffmpeg decoding the same movie's stream to a
#            WAV file; the same movie as CWS (zlib) and as ZWS (LZMA);
#   encode:  EncodeWavToMp3 (sonfex-cli encode) against the lame command
#            with its default settings, on a one-minute stereo WAV file;
#   streams: streams whose data is copied as it stands, each timed in the
#            same run as `dd bs=1M` of the movie into a file: a twenty-minute
#            and an eighty-minute 192 kbit/s MP3 stream (one frame a block, as
#            ffmpeg's SWF muxer writes it; also against `ffmpeg -c copy`) and a ten-minute
#            44.1 kHz stereo PCM stream; and the ADPCM stream and the same
#            ten minutes as one ADPCM event sound against their floor,
#            copying the movie and writing a file of the WAV's size;
#   small:   two movies small on disk and heavy in tags (200,000 stream heads
#            without blocks; 4,000,000 one-byte blocks);
#   memory:  the peak memory of each (/usr/bin/time -v), and of the same ten
#            minutes of ADPCM as one event sound;
#   speech:  extraction of a ten-minute 22,050 Hz Nellymoser stream by
#            sonfex-cli extract --speech against ffmpeg decoding the same
#            packets from an FLV file to a WAV file, and the peak memory of
#            both, and of the same ten minutes as one event sound.
# Prints the median times, their ratios and the peak memory against the
# targets. Usage: bench/compare.sh [RUNS] [SECTION...]   (all sections when
# none is named; BUILD_DIR selects the build, default build; SONFEX_CLI
# times another sonfex-cli, see prepare.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
sections=("${@:2}")
[ ${#sections[@]} -eq 0 ] && sections=(adpcm encode streams small memory speech)
wants() { [[ " ${sections[*]} " == *" $1 "* ]]; }

sets=()
{ wants adpcm || wants encode || wants memory || wants streams; } && sets+=(compare)
wants streams && sets+=(streams)
wants small && sets+=(small)
wants speech && sets+=(speech)
. bench/prepare.sh compare "${sets[@]}"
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
# The spread of row $2: fastest and slowest run, in milliseconds.
spread() { awk -F, -v row="$2" 'NR == row + 1 { printf "%.1f to %.1f ms", $7 * 1000, $8 * 1000 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# Peak resident memory in KiB of one run of a command.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
# FileLength field of a movie header: the size of its uncompressed image.
image_size() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "MISSED" }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%8.1f ms", s * 1000 }'; }

echo
echo "Machine: $(nproc) x $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sonfex-cli: $cli"

if wants adpcm; then
  echo "Timing the ADPCM extraction ($runs runs each) ..."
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

  t_ours=$(median "$work/extract.csv" 1)
  t_ffmpeg=$(median "$work/extract.csv" 2)
  c_ours=$(cpu "$work/extract.csv" 1)
  c_ffmpeg=$(cpu "$work/extract.csv" 2)
  r_extract=$(ratio "$t_ours" "$t_ffmpeg")
  t_cws=$(median "$work/compressed.csv" 1)
  t_zws=$(median "$work/compressed.csv" 2)
  cat <<EOF

Movie: $(mib $(( $(stat -c %s "$movie") / 1024 ))) FWS, $(mib $(( $(stat -c %s "$cws") / 1024 ))) CWS, $(mib $(( $(stat -c %s "$zws") / 1024 ))) ZWS (10 min, 44.1 kHz stereo ADPCM 4-bit)

$runs runs each         median wall    mean CPU (user+sys)
  sonfex-cli extract        $(printf '%8.3f s' "$t_ours")    $(printf '%8.3f s' "$c_ours")
  ffmpeg to WAV             $(printf '%8.3f s' "$t_ffmpeg")    $(printf '%8.3f s' "$c_ffmpeg")
  ratio                     $(printf '%8s  ' "$r_extract")    $(printf '%8s  ' "$(ratio "$c_ours" "$c_ffmpeg")")   target <= 0.5 (wall): $(verdict "$r_extract" 0.5)
  decoded samples           $same
  sonfex-cli extract CWS    $(printf '%8.3f s' "$t_cws")
  sonfex-cli extract ZWS    $(printf '%8.3f s' "$t_zws")    ZWS/CWS $(ratio "$t_zws" "$t_cws"), samples $same_zws
EOF
fi

if wants encode; then
  echo "Timing the MP3 encoding ($runs runs each) ..."
  hyperfine -N --style basic --warmup 1 --runs "$runs" \
    --prepare "rm -f $work/ours.mp3 $work/lame.mp3" \
    --command-name "sonfex-cli encode" "$cli encode $wav $work/ours.mp3" \
    --command-name "lame (defaults)" "lame --quiet $wav $work/lame.mp3" \
    --export-csv "$work/encode.csv" >/dev/null
  t_encode=$(median "$work/encode.csv" 1)
  t_lame=$(median "$work/encode.csv" 2)
  c_encode=$(cpu "$work/encode.csv" 1)
  c_lame=$(cpu "$work/encode.csv" 2)
  r_encode=$(ratio "$t_encode" "$t_lame")
  cat <<EOF

WAV: 60 s, 44.1 kHz stereo 16-bit; $runs runs each   median wall    mean CPU (user+sys)
  sonfex-cli encode         $(printf '%8.3f s' "$t_encode")    $(printf '%8.3f s' "$c_encode")
  lame (defaults)           $(printf '%8.3f s' "$t_lame")    $(printf '%8.3f s' "$c_lame")
  ratio                     $(printf '%8s  ' "$r_encode")    $(printf '%8s  ' "$(ratio "$c_encode" "$c_lame")")   target <= 1.05 (wall): $(verdict "$r_encode" 1.05)
EOF
fi

if wants streams; then
  mp3=$work/mp3-stream.swf
  mp3_80=$work/mp3-stream-80.swf
  pcm=$work/pcm-stream.swf
  # The ADPCM movie's WAV file, made once, gives the size of the floor's write.
  "$cli" extract "$movie" >/dev/null
  wav_bytes=$(stat -c %s "$ours_wav")
  rm -f "$ours_wav"
  echo "Timing the streams against dd and ffmpeg ($runs runs each) ..."
  hyperfine -N --style basic --warmup 2 --runs "$runs" \
    --prepare "rm -f $work/mp3-stream_001.mp3 $work/mp3-stream-80_001.mp3 $work/pcm-stream_001.wav $ours_wav $ours_event_wav $work/copy $work/copy.wav $work/copy.mp3" \
    --command-name "sonfex-cli extract MP3 stream" "$cli extract $mp3" \
    --command-name "dd bs=1M MP3 stream movie" "dd if=$mp3 of=$work/copy bs=1M status=none" \
    --command-name "ffmpeg -c copy MP3 stream" "ffmpeg -v error -y -i $mp3 -map 0:a:0 -c copy $work/copy.mp3" \
    --command-name "sonfex-cli extract PCM stream" "$cli extract $pcm" \
    --command-name "dd bs=1M PCM stream movie" "dd if=$pcm of=$work/copy bs=1M status=none" \
    --command-name "sonfex-cli extract ADPCM stream" "$cli extract $movie" \
    --command-name "floor of ADPCM (dd of the movie and a write of the WAV size)" \
    "sh -c 'dd if=$movie of=$work/copy bs=1M status=none && head -c $wav_bytes /dev/zero > $work/copy.wav'" \
    --command-name "sonfex-cli extract ADPCM event sound" "$cli extract $event" \
    --command-name "sonfex-cli extract 80-minute MP3 stream" "$cli extract $mp3_80" \
    --command-name "dd bs=1M 80-minute MP3 stream movie" "dd if=$mp3_80 of=$work/copy bs=1M status=none" \
    --export-csv "$work/streams.csv" >/dev/null

  # The MP3 file must be the stream's frames as ffmpeg copies them (told to
  # add no tags of its own).
  "$cli" extract "$mp3" >/dev/null
  ffmpeg -v error -y -i "$mp3" -map 0:a:0 -c copy -write_xing 0 -id3v2_version 0 -write_id3v1 0 "$work/copy.mp3"
  cmp -s "$work/mp3-stream_001.mp3" "$work/copy.mp3" && same_mp3="identical to ffmpeg's copy" || same_mp3="DIFFERENT from ffmpeg's copy"
  "$cli" extract "$mp3_80" >/dev/null
  ffmpeg -v error -y -i "$mp3_80" -map 0:a:0 -c copy -write_xing 0 -id3v2_version 0 -write_id3v1 0 "$work/copy.mp3"
  cmp -s "$work/mp3-stream-80_001.mp3" "$work/copy.mp3" && same_mp3_80="identical to ffmpeg's copy" || same_mp3_80="DIFFERENT from ffmpeg's copy"
  rm -f "$work/mp3-stream_001.mp3" "$work/mp3-stream-80_001.mp3" "$work/copy.mp3" "$work/copy" "$work/copy.wav"

  row() {  # label row target-row
    local t r
    t=$(median "$work/streams.csv" "$2")
    printf '  %-40s %s   (%s)' "$1" "$(ms "$t")" "$(spread "$work/streams.csv" "$2")"
    if [ -n "${3:-}" ]; then
      r=$(ratio "$t" "$(median "$work/streams.csv" "$3")")
      printf '   %s x %s' "$r" "$4"
      [ -n "${5:-}" ] && printf ' (target <= %s: %s)' "$5" "$(verdict "$r" "$5")"
    fi
    echo
  }
  cat <<EOF

Movies: $(mib $(( $(stat -c %s "$mp3") / 1024 ))) MP3 stream (20 min, 192 kbit/s, one frame a block), $(mib $(( $(stat -c %s "$mp3_80") / 1024 ))) the same for 80 min, $(mib $(( $(stat -c %s "$pcm") / 1024 ))) PCM stream (10 min, 44.1 kHz stereo 16-bit, 7200 blocks); medians of $runs runs (fastest to slowest)
EOF
  row "sonfex-cli extract, MP3 stream" 1 2 "dd" 1.5
  row "dd bs=1M of the movie" 2
  row "ffmpeg -c copy" 3 1 "sonfex-cli"
  echo "  MP3 file                                 $same_mp3"
  row "sonfex-cli extract, PCM stream" 4 5 "dd" 1.5
  row "dd bs=1M of the movie" 5
  row "sonfex-cli extract, ADPCM stream" 6 7 "its floor" 1.5
  row "floor: dd of the movie + WAV-sized write" 7
  row "sonfex-cli extract, ADPCM event sound" 8 7 "the floor" 1.5
  row "sonfex-cli extract, 80-minute MP3 stream" 9 10 "dd" 1.3
  row "dd bs=1M of the movie" 10
  echo "  MP3 file                                 $same_mp3_80"
fi

if wants small; then
  echo "Timing the small movies ($runs runs each) ..."
  hyperfine -N --style basic --warmup 1 --runs "$runs" \
    --prepare "rm -f $work/tiny-blocks_001.wav" \
    --command-name "sonfex-cli extract empty-streams.swf" "$cli extract $work/empty-streams.swf" \
    --command-name "sonfex-cli extract tiny-blocks.swf" "$cli extract $work/tiny-blocks.swf" \
    --export-csv "$work/small.csv" >/dev/null
  cat <<EOF

Small movies (LZMA-compressed): medians of $runs runs (fastest to slowest); target: well under a second
  200,000 stream heads, no block ($(stat -c %s "$work/empty-streams.swf") bytes)   $(ms "$(median "$work/small.csv" 1)")   ($(spread "$work/small.csv" 1))
  4,000,000 one-byte blocks ($(stat -c %s "$work/tiny-blocks.swf") bytes)       $(ms "$(median "$work/small.csv" 2)")   ($(spread "$work/small.csv" 2))
EOF
fi

if wants memory; then
  echo "Measuring peak memory ..."
  mem_ours=$(peak_kib "$cli" extract "$movie"); rm -f "$ours_wav"
  mem_cws=$(peak_kib "$cli" extract "$cws"); rm -f "$ours_cws_wav"
  mem_zws=$(peak_kib "$cli" extract "$zws"); rm -f "$ours_zws_wav"
  mem_event=$(peak_kib "$cli" extract "$event"); rm -f "$ours_event_wav"
  mem_ffmpeg=$(peak_kib ffmpeg -v error -y -i "$movie" -map 0:a:0 "$work/ffmpeg.wav"); rm -f "$work/ffmpeg.wav"
  mem_encode=$(peak_kib "$cli" encode "$wav" "$work/ours.mp3")
  mem_lame=$(peak_kib lame --quiet "$wav" "$work/lame.mp3")

  movie_bytes=$(stat -c %s "$movie")
  cws_bytes=$(stat -c %s "$cws")
  zws_bytes=$(stat -c %s "$zws")
  event_bytes=$(stat -c %s "$event")
  limit_fws=$(( (movie_bytes + 16 * 1024 * 1024) / 1024 ))
  limit_cws=$(( ($(image_size "$cws") + cws_bytes + 16 * 1024 * 1024) / 1024 ))
  limit_zws=$(( ($(image_size "$zws") + zws_bytes + 16 * 1024 * 1024) / 1024 ))
  limit_event=$(( (event_bytes + 16 * 1024 * 1024) / 1024 ))
  cat <<EOF

Peak memory (maximum resident set size)
  extract FWS               $(mib "$mem_ours")    limit $(mib "$limit_fws") (movie + 16 MiB)   $(verdict "$mem_ours" "$limit_fws")
  extract CWS               $(mib "$mem_cws")    limit $(mib "$limit_cws") (image + compressed + 16 MiB)   $(verdict "$mem_cws" "$limit_cws")
  extract ZWS               $(mib "$mem_zws")    limit $(mib "$limit_zws") (image + compressed + 16 MiB)   $(verdict "$mem_zws" "$limit_zws")
  extract, event sound      $(mib "$mem_event")    limit $(mib "$limit_event") (movie + 16 MiB)   $(verdict "$mem_event" "$limit_event")
  ffmpeg to WAV             $(mib "$mem_ffmpeg")
  sonfex-cli encode         $(mib "$mem_encode")
  lame (defaults)           $(mib "$mem_lame")
EOF
fi

if wants speech; then
  nelly=$work/nelly-stream.swf
  nelly_event=$work/nelly-event.swf
  flv=$work/nelly-stream.flv
  ours_nelly=$work/nelly-stream_001.wav
  echo "Timing the Nellymoser extraction ($runs runs each) ..."
  hyperfine -N --style basic --warmup 1 --runs "$runs" \
    --prepare "rm -f $ours_nelly $work/ffmpeg-nelly.wav" \
    --command-name "sonfex-cli extract --speech" "$cli extract --speech $nelly" \
    --command-name "ffmpeg nellymoser FLV to WAV" "ffmpeg -v error -y -i $flv $work/ffmpeg-nelly.wav" \
    --export-csv "$work/speech.csv" >/dev/null

  # Both must give the same samples.
  "$cli" extract --speech "$nelly" >/dev/null
  ffmpeg -v error -y -i "$flv" "$work/ffmpeg-nelly.wav"
  samples=$(( $(stat -c %s "$ours_nelly") - 44 ))
  if cmp -s <(tail -c "$samples" "$ours_nelly") <(tail -c "$samples" "$work/ffmpeg-nelly.wav"); then
    same_nelly="identical"
  else
    same_nelly="DIFFERENT"
  fi
  rm -f "$ours_nelly" "$work/ffmpeg-nelly.wav"

  mem_nelly=$(peak_kib "$cli" extract --speech "$nelly"); rm -f "$ours_nelly"
  mem_nelly_event=$(peak_kib "$cli" extract --speech "$nelly_event"); rm -f "$work/nelly-event_001.wav"
  mem_nelly_skipped=$(peak_kib "$cli" extract "$nelly")
  mem_ffmpeg_nelly=$(peak_kib ffmpeg -v error -y -i "$flv" "$work/ffmpeg-nelly.wav"); rm -f "$work/ffmpeg-nelly.wav"
  limit_nelly=$(( ($(stat -c %s "$nelly") + 16 * 1024 * 1024) / 1024 ))
  limit_nelly_event=$(( ($(stat -c %s "$nelly_event") + 16 * 1024 * 1024) / 1024 ))

  t_nelly=$(median "$work/speech.csv" 1)
  t_ffmpeg_nelly=$(median "$work/speech.csv" 2)
  r_nelly=$(ratio "$t_nelly" "$t_ffmpeg_nelly")
  cat <<EOF

Movie: $(mib $(( $(stat -c %s "$nelly") / 1024 ))) FWS (10 min, 22,050 Hz Nellymoser, 6,460 blocks); medians of $runs runs (fastest to slowest)
  sonfex-cli extract --speech      $(ms "$t_nelly")   ($(spread "$work/speech.csv" 1))   mean CPU $(printf '%.3f s' "$(cpu "$work/speech.csv" 1)")
  ffmpeg, the FLV to WAV           $(ms "$t_ffmpeg_nelly")   ($(spread "$work/speech.csv" 2))   mean CPU $(printf '%.3f s' "$(cpu "$work/speech.csv" 2)")
  ratio                            $r_nelly   target <= 1.0: $(verdict "$r_nelly" 1.0)
  decoded samples                  $same_nelly
Peak memory (maximum resident set size)
  extract --speech, stream         $(mib "$mem_nelly")    limit $(mib "$limit_nelly") (movie + 16 MiB)   $(verdict "$mem_nelly" "$limit_nelly")
  extract --speech, event sound    $(mib "$mem_nelly_event")    limit $(mib "$limit_nelly_event") (movie + 16 MiB)   $(verdict "$mem_nelly_event" "$limit_nelly_event")
  extract, the sound skipped       $(mib "$mem_nelly_skipped")    (no libavcodec loaded)
  ffmpeg, the FLV to WAV           $(mib "$mem_ffmpeg_nelly")
EOF
fi
