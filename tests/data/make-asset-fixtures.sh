#!/bin/sh
# Makes the audio files that tests keep in movies' binary data as a program
# of others writes them, so that the reader of audio files is checked
# against real files, not only against the tests' own writers:
#   asset-vorbis.ogg  a tenth of a second of a 440 Hz tone, 22050 Hz mono,
#                     Ogg Vorbis by ffmpeg's libvorbis encoder
#   asset-tone.flac   the same tone, 16-bit, FLAC by ffmpeg's flac encoder
#   asset-files.txt   for each: name, channels, sample rate, bits per sample,
#                     sample frames, as ffprobe gives them
# Needs ffmpeg and ffprobe; the tests read only the files written here.
set -eu
cd "$(dirname "$0")"
tone='sine=frequency=440:sample_rate=22050:duration=0.1'
ffmpeg -v error -y -f lavfi -i "$tone" -ac 1 -c:a libvorbis -map_metadata -1 -fflags +bitexact -flags:a +bitexact \
  asset-vorbis.ogg
ffmpeg -v error -y -f lavfi -i "$tone" -ac 1 -sample_fmt s16 -c:a flac -map_metadata -1 -fflags +bitexact \
  -flags:a +bitexact asset-tone.flac
: > asset-files.txt
for file in asset-vorbis.ogg asset-tone.flac; do
  info=$(ffprobe -v error -select_streams a:0 -show_entries stream=channels,sample_rate,bits_per_raw_sample,duration_ts \
    -of default=noprint_wrappers=1 "$file")
  channels=$(echo "$info" | sed -n 's/^channels=//p')
  rate=$(echo "$info" | sed -n 's/^sample_rate=//p')
  bits=$(echo "$info" | sed -n 's/^bits_per_raw_sample=//p')
  frames=$(echo "$info" | sed -n 's/^duration_ts=//p')
  echo "$file $channels $rate $bits $frames" >> asset-files.txt
done
