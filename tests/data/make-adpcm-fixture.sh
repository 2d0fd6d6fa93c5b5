#!/bin/sh
# Makes the ADPCM cross-check fixture: real ADPCM data written by ffmpeg's
# adpcm_swf encoder, and ffmpeg's own decoding of it.
#
# For each case NAME it writes, beside this script:
#   NAME.adpcm  the encoded packets back to back; every packet is one complete
#               SWF ADPCM block (2-bit code size, then one packet of at most
#               4096 frames, padded to a whole byte), as a SoundStreamBlock
#               body holds it
#   NAME.pcm    ffmpeg's decoding of the same packets, 16-bit little-endian,
#               interleaved
#   NAME.txt    "channels RATE" on the first line, then one line
#               "BYTES FRAMES" per packet
#
# ffmpeg's swf muxer takes MP3 audio only, so the packets are taken from a
# NUT file instead; the packet bytes are the same.
#
# Needs ffmpeg and ffprobe; the tests read only the files written here.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A rising sweep with a second tone, a burst of noise and a near-full-scale
# stretch (so that the index runs high and the samples reach the clamps),
# then a fade to silence.
signal='if(lt(t,0.15),0.6*sin(2*PI*(150+4000*t)*t)+0.3*sin(2*PI*2500*t),'\
'if(lt(t,0.22),0.9*(2*random(0)-1),'\
'if(lt(t,0.30),0.999*sin(2*PI*300*t)+0.2*sin(2*PI*5000*t),'\
'0.5*sin(2*PI*880*t)*max(0,1-(t-0.30)*4))))'

make_case() {
    name=$1 channels=$2 rate=$3 seconds=$4
    if [ "$channels" = 2 ]; then
        expr="$signal|0.7*sin(2*PI*(3000-6000*t)*t)*cos(2*PI*7*t)"
    else
        expr="$signal"
    fi
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "aevalsrc=exprs='$expr':s=$rate:d=$seconds" \
        -c:a adpcm_swf -f nut "$work/$name.nut"
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/$name.nut" \
        -map 0:a -c copy -f data "$name.adpcm"
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/$name.nut" \
        -map 0:a -c:a pcm_s16le -f s16le "$name.pcm"
    ffprobe -v error -select_streams a -show_entries packet=size -of csv=p=0 "$work/$name.nut" \
        > "$work/sizes"
    ffprobe -v error -select_streams a -show_entries frame=nb_samples -of csv=p=0 "$work/$name.nut" \
        > "$work/frames"
    {
        echo "$channels $rate"
        paste -d ' ' "$work/sizes" "$work/frames"
    } > "$name.txt"
}

make_case adpcm-stereo 2 22050 0.37
make_case adpcm-mono 1 11025 0.6
