/*
 * Takes 16-bit samples to speech packets and back through libavcodec, choosing encoder, decoder
 * and options by SpeechKind. Encoding is left to EncodeWithLibav, while decoding opens a context
 * of its own for each call, so calls share no state. Speex needs more than the others: its decoder
 * is set up from a header obtained by running the encoder with no samples. Rate, channels and
 * frames per packet must therefore be the same on both ways.
 */
#include "support/SpeechCodecs.h"

#include "support/LibavEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace testsupport {

namespace {

// The switch has no default, so a compiler that checks enums can point out a kind added without a
// name here.
const char* EncoderName(SpeechKind kind) {
    switch (kind) {
    case SpeechKind::Nellymoser: return "nellymoser";
    case SpeechKind::Speex: return "libspeex";
    case SpeechKind::ALaw: return "pcm_alaw";
    case SpeechKind::MuLaw: return "pcm_mulaw";
    }
    return "";
}

// Speex is found by name because libavcodec may also hold a libspeex wrapper under the same codec
// id. The result is null when the library was built without the decoder, which OpenDecoder turns
// into an exception.
const AVCodec* Decoder(SpeechKind kind) {
    switch (kind) {
    case SpeechKind::Nellymoser: return avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
    case SpeechKind::Speex: return avcodec_find_decoder_by_name("speex");
    case SpeechKind::ALaw: return avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
    case SpeechKind::MuLaw: return avcodec_find_decoder(AV_CODEC_ID_PCM_MULAW);
    }
    return nullptr;
}

LibavOptions SpeexOptions(int framesPerPacket) { return {{"frames_per_packet", std::to_string(framesPerPacket)}}; }

AVCodecContext* OpenDecoder(SpeechKind kind, uint32_t sampleRate, int channels, int framesPerPacket) {
    const AVCodec* codec = Decoder(kind);
    if (codec == nullptr) throw std::runtime_error("libavcodec lacks a speech codec");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Raw packets carry neither rate nor channel count, so both must be set before the codec is
    // opened.
    context->sample_rate = static_cast<int>(sampleRate);
    av_channel_layout_default(&context->ch_layout, channels);
    if (kind == SpeechKind::Speex) {
        // The Speex header the encoder writes for that many frames a packet.
        const Bytes header =
            EncodeWithLibav("libspeex", sampleRate, channels, {}, SpeexOptions(framesPerPacket)).extradata;
        // The buffer must come from libavutil's allocator because avcodec_free_context frees it.
        // The zeroed padding is there for libavcodec's readers, which may read past the end of the
        // data; extradata_size leaves it out.
        context->extradata = static_cast<uint8_t*>(av_mallocz(header.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, header.data(), header.size());
        context->extradata_size = static_cast<int>(header.size());
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
        // This frees the extradata too. The codec's description is static, so its name can still
        // be used below.
        avcodec_free_context(&context);
        throw std::runtime_error(std::string("cannot open ") + codec->name);
    }
    return context;
}

int16_t ToInt16(float sample) {
    return static_cast<int16_t>(std::clamp<long>(std::lrintf(sample * 32768.0f), INT16_MIN, INT16_MAX));
}

}  // namespace

std::vector<Bytes> EncodeSpeech(SpeechKind kind, uint32_t sampleRate, int channels,
                                const std::vector<int16_t>& samples, int framesPerPacket) {
    // framesPerPacket counts for Speex alone and is ignored for the other kinds.
    const EncodedStream stream = EncodeWithLibav(EncoderName(kind), sampleRate, channels, samples,
                                                 kind == SpeechKind::Speex ? SpeexOptions(framesPerPacket)
                                                                           : LibavOptions{});
    std::vector<Bytes> packets;
    for (const EncodedPacket& packet : stream.packets) packets.push_back(packet.data);
    return packets;
}

std::vector<int16_t> DecodeSpeech(SpeechKind kind, uint32_t sampleRate, int channels,
                                  const std::vector<Bytes>& packets, int framesPerPacket) {
    AVCodecContext* context = OpenDecoder(kind, sampleRate, channels, framesPerPacket);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<int16_t> out;
    // Takes frames until the decoder has none ready; one packet may give none or several. The
    // samples must be packed, with all channels interleaved in data[0], so 160 samples of 2
    // channels are 320 values. Any format but packed float is read as 16-bit.
    auto collect = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            const size_t count = static_cast<size_t>(frame->nb_samples) * frame->ch_layout.nb_channels;
            for (size_t i = 0; i < count; ++i) {
                if (frame->format == AV_SAMPLE_FMT_FLT) {
                    out.push_back(ToInt16(reinterpret_cast<const float*>(frame->data[0])[i]));
                } else {
                    out.push_back(reinterpret_cast<const int16_t*>(frame->data[0])[i]);
                }
            }
            av_frame_unref(frame);
        }
    };
    for (const Bytes& bytes : packets) {
        av_new_packet(packet, static_cast<int>(bytes.size()));
        std::memcpy(packet->data, bytes.data(), bytes.size());
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        // Emptying the decoder after each packet leaves it room to accept the next.
        collect();
    }
    // A null packet starts draining, which gives out the frames still held back. The decoder then
    // takes no more packets, so the context is not kept for another call.
    avcodec_send_packet(context, nullptr);
    collect();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

std::vector<int16_t> SpeechTone(uint32_t frames, int channels, uint32_t sampleRate, double hertz) {
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // A tone that rises and falls, so that every packet differs.
        const double t = static_cast<double>(i) / sampleRate;
        // The second factor swings between 0.2 and 1.0 three times a second, so the peak is 12000,
        // well within 16 bits. Channels after the first are inverted at half the level: 12000
        // becomes -6000.
        const double value = 12000.0 * std::sin(2 * M_PI * hertz * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t));
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(value * (c == 0 ? 1.0 : -0.5)));
    }
    return out;
}

// The packet bounds are lost here, so a reader must know the packet size to cut the bytes apart
// again.
Bytes Joined(const std::vector<Bytes>& packets) {
    Bytes out;
    for (const Bytes& packet : packets) Append(out, packet);
    return out;
}

}  // namespace testsupport
