/*
 * Pushes 16-bit samples through a libavcodec encoder chosen by name and gathers the headers and
 * packets it returns. OpenEncoder sets up the context, which its caller then owns, and PutSample
 * converts each sample to the layout the encoder asked for. Frames are sent one by one and the
 * ready packets taken after each, until a null frame drains what the encoder still holds.
 */
#include "support/LibavEncoder.h"

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace testsupport {

namespace {

AVCodecContext* OpenEncoder(const char* name, uint32_t sampleRate, int channels,
                            const LibavOptions& options) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) throw std::runtime_error(std::string("libavcodec lacks the encoder ") + name);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = static_cast<int>(sampleRate);
    av_channel_layout_default(&context->ch_layout, channels);
    // Takes the first format the codec lists; PutSample has to know it, or it throws.
    context->sample_fmt = codec->sample_fmts[0];
    // One tick is one sample frame, so a frame's pts is simply the index of its first sample
    // frame.
    context->time_base = AVRational{1, static_cast<int>(sampleRate)};
    AVDictionary* given = nullptr;
    for (const auto& [option, value] : options) av_dict_set(&given, option.c_str(), value.c_str(), 0);
    // Opening removes the options it used from the dictionary; the rest is freed just below,
    // whether or not the encoder opened.
    const int opened = avcodec_open2(context, codec, &given);
    av_dict_free(&given);
    if (opened < 0) {
        avcodec_free_context(&context);
        throw std::runtime_error(std::string("cannot open ") + name);
    }
    return context;
}

// Sample i of channel c (of the given frame's samples, interleaved) into the
// frame, in the encoder's sample format.
void PutSample(AVFrame* frame, int channels, size_t i, int c, int16_t sample) {
    // Packed formats keep all channels interleaved in data[0], planar ones have a plane for each
    // channel. Floats are scaled by 32768, so -32768 becomes -1.0 and 16384 becomes 0.5.
    switch (frame->format) {
    case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * channels + c] = sample / 32768.0f; break;
    case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[c])[i] = sample / 32768.0f; break;
    case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = sample; break;
    default: throw std::runtime_error("an encoder's sample format the tests do not write");
    }
}

}  // namespace

EncodedStream EncodeWithLibav(const char* encoder, uint32_t sampleRate, int channels,
                              const std::vector<int16_t>& samples,
                              const LibavOptions& options) {
    AVCodecContext* context = OpenEncoder(encoder, sampleRate, channels, options);
    EncodedStream stream;
    stream.extradata.assign(context->extradata, context->extradata + context->extradata_size);
    const bool fixedSize = context->frame_size > 0;
    const bool shortLast = (context->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    const size_t frameSize = fixedSize ? context->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto collect = [&] {
        // Ends when the encoder wants more input or is fully drained. The bytes are copied because
        // unreferencing the packet releases them.
        while (avcodec_receive_packet(context, packet) == 0) {
            stream.packets.push_back({Bytes(packet->data, packet->data + packet->size), packet->pts, packet->duration});
            av_packet_unref(packet);
        }
    };
    const size_t total = samples.size() / channels;
    for (size_t done = 0; done < total; done += frameSize) {
        const size_t given = std::min(frameSize, total - done);
        // With 2500 sample frames and a frame size of 1024, the third pass has 452 left: it sends
        // 1024, the last 572 silent, or just 452 if the encoder takes a short or variable frame.
        frame->nb_samples = static_cast<int>(fixedSize && !shortLast ? frameSize : given);
        // av_frame_unref clears these fields after each pass, so they are set anew, and before
        // av_frame_get_buffer, which sizes the buffer by them.
        frame->format = context->sample_fmt;
        frame->pts = static_cast<int64_t>(done);
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer(frame, 0);
        for (size_t i = 0; i < static_cast<size_t>(frame->nb_samples); ++i) {
            for (int c = 0; c < channels; ++c)
                PutSample(frame, channels, i, c, i < given ? samples[(done + i) * channels + c] : int16_t{0});
        }
        avcodec_send_frame(context, frame);
        av_frame_unref(frame);
        collect();
    }
    avcodec_send_frame(context, nullptr);
    collect();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return stream;
}

}  // namespace testsupport
