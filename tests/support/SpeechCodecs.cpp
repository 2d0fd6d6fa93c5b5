/*
 * Turns 16-bit samples into speech packets and back through libavcodec, and makes the tone that
 * tests feed it. Both directions follow one path: pick a codec for the kind, open a context, send
 * the input piece by piece, take out whatever is ready after each send, then send null to flush
 * what the codec still holds. Samples are interleaved on both sides, and floats are converted at
 * the edge for codecs that work in them. Contexts, frames and packets live for one call, so calls
 * share no state.
 */
#include "support/SpeechCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace testsupport {

namespace {

const char* EncoderName(SpeechKind kind) {
    switch (kind) {
    case SpeechKind::Nellymoser: return "nellymoser";
    case SpeechKind::Speex: return "libspeex";
    case SpeechKind::ALaw: return "pcm_alaw";
    case SpeechKind::MuLaw: return "pcm_mulaw";
    }
    return "";
}

// Speex is looked up by name because a search by codec ID may return the libspeex wrapper where
// libavcodec is built with it. A kind outside the enum gives nullptr, which OpenContext turns into
// an exception.
const AVCodec* Decoder(SpeechKind kind) {
    switch (kind) {
    case SpeechKind::Nellymoser: return avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
    case SpeechKind::Speex: return avcodec_find_decoder_by_name("speex");
    case SpeechKind::ALaw: return avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
    case SpeechKind::MuLaw: return avcodec_find_decoder(AV_CODEC_ID_PCM_MULAW);
    }
    return nullptr;
}

// Returns an opened context that the caller frees with avcodec_free_context. framesPerPacket is
// null for codecs other than Speex; an encoder takes it as a private option, a decoder through
// extradata. The decoder case calls this function again for an encoder, which takes the first
// branch, so the recursion ends after one step.
AVCodecContext* OpenContext(const AVCodec* codec, uint32_t sampleRate, int channels, const char* framesPerPacket) {
    if (codec == nullptr) throw std::runtime_error("libavcodec lacks a speech codec");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = static_cast<int>(sampleRate);
    av_channel_layout_default(&context->ch_layout, channels);
    if (av_codec_is_encoder(codec)) {
        context->sample_fmt = codec->sample_fmts[0];
        if (framesPerPacket) av_opt_set(context->priv_data, "frames_per_packet", framesPerPacket, 0);
    } else if (framesPerPacket) {
        // The Speex header the encoder writes for that many frames a packet.
        AVCodecContext* encoder =
            OpenContext(avcodec_find_encoder_by_name("libspeex"), sampleRate, channels, framesPerPacket);
        // The context frees extradata with av_free, so it must come from libavutil's allocator.
        // The zeroed padding is required because libavcodec's bit readers may read past the end.
        context->extradata = static_cast<uint8_t*>(av_mallocz(encoder->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, encoder->extradata, encoder->extradata_size);
        context->extradata_size = encoder->extradata_size;
        avcodec_free_context(&encoder);
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        throw std::runtime_error(std::string("cannot open ") + codec->name);
    }
    return context;
}

int16_t ToInt16(float sample) {
    // A sample of 0.5 gives 16384 and -1.0 gives -32768, while 1.0 would give 32768 and is clamped
    // to 32767. Clamping happens on the long, before the cast could wrap the value.
    return static_cast<int16_t>(std::clamp<long>(std::lrintf(sample * 32768.0f), INT16_MIN, INT16_MAX));
}

}  // namespace

std::vector<Bytes> EncodeSpeech(SpeechKind kind, uint32_t sampleRate, int channels,
                                const std::vector<int16_t>& samples, int framesPerPacket) {
    const std::string perPacket = std::to_string(framesPerPacket);
    AVCodecContext* context = OpenContext(avcodec_find_encoder_by_name(EncoderName(kind)), sampleRate, channels,
                                          kind == SpeechKind::Speex ? perPacket.c_str() : nullptr);
    // PCM encoders report a frame size of 0, as they accept any length; they are fed 1024 frames
    // at a time.
    const int frameSize = context->frame_size > 0 ? context->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<Bytes> packets;
    auto collect = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    // Counts frames, not single samples: 1200 values in 2 channels make 600. With a frame size of
    // 256 the loop then takes 256, 256 and 88 frames, the last followed by 168 silent ones.
    const size_t total = samples.size() / channels;
    for (size_t done = 0; done < total; done += frameSize) {
        // The encoders of a fixed frame size take whole frames: the last is padded with silence.
        const size_t given = std::min<size_t>(frameSize, total - done);
        frame->nb_samples = context->frame_size > 0 ? frameSize : static_cast<int>(given);
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer(frame, 0);
        // The writes below rely on a packed format, with all channels in data[0]: floats, or else
        // 16-bit integers. An encoder whose first format is another kind would need its own case
        // here.
        for (size_t i = 0; i < static_cast<size_t>(frame->nb_samples) * channels; ++i) {
            const int16_t sample = i < given * channels ? samples[done * channels + i] : 0;
            if (context->sample_fmt == AV_SAMPLE_FMT_FLT) {
                reinterpret_cast<float*>(frame->data[0])[i] = sample / 32768.0f;
            } else {
                reinterpret_cast<int16_t*>(frame->data[0])[i] = sample;
            }
        }
        avcodec_send_frame(context, frame);
        av_frame_unref(frame);
        collect();
    }
    // A null frame ends the stream; packets the encoder was still holding, such as a Speex packet
    // not yet full, come out in the collect after it.
    avcodec_send_frame(context, nullptr);
    collect();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return packets;
}

std::vector<int16_t> DecodeSpeech(SpeechKind kind, uint32_t sampleRate, int channels,
                                  const std::vector<Bytes>& packets, int framesPerPacket) {
    const std::string perPacket = std::to_string(framesPerPacket);
    AVCodecContext* context =
        OpenContext(Decoder(kind), sampleRate, channels, kind == SpeechKind::Speex ? perPacket.c_str() : nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<int16_t> out;
    auto collect = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            // nb_samples counts one channel, so it is multiplied by the channels the decoder
            // reports, not by those asked for.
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
        // The bytes are copied because decoders need padding after the data, which av_new_packet
        // adds and a vector does not promise.
        av_new_packet(packet, static_cast<int>(bytes.size()));
        std::memcpy(packet->data, bytes.data(), bytes.size());
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        collect();
    }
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
        // The 3 Hz factor runs between 0.2 and 1.0, so the swing stays between 2400 and 12000,
        // well inside 16 bits. Channels after the first get the value halved and inverted: 12000
        // becomes -6000.
        const double value = 12000.0 * std::sin(2 * M_PI * hertz * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t));
        for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(value * (c == 0 ? 1.0 : -0.5)));
    }
    return out;
}

Bytes Joined(const std::vector<Bytes>& packets) {
    Bytes out;
    for (const Bytes& packet : packets) Append(out, packet);
    return out;
}

}  // namespace testsupport
