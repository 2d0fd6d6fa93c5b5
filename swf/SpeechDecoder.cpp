#include "swf/SpeechDecoder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "files/PosixFiles.h"
#include "swf/SpeexFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

// The libraries of the version whose headers we were built with.
const char kAvcodecName[] = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
const char kAvutilName[] = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

// The functions of libavcodec and libavutil this file calls, looked up once.
struct AvLibrary {
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_find_decoder_by_name) findDecoderByName = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_open2) open = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_new_packet) newPacket = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_channel_layout_default) defaultLayout = nullptr;
    decltype(&av_log_set_level) setLogLevel = nullptr;
    Reason error;  // why it could not be loaded; none when it was
};

template <typename Function>
bool Find(void* library, const char* name, Function& function, Reason& error) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && !error) error = Reason::Named(ReasonCode::LibavcodecLacks, name);
    return function != nullptr;
}

AvLibrary LoadLibrary() {
    AvLibrary av;
    // Kept loaded for the life of the process.
    void* avutil = dlopen(kAvutilName, RTLD_NOW | RTLD_LOCAL);
    void* avcodec = avutil ? dlopen(kAvcodecName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (avcodec == nullptr) {
        const char* why = dlerror();
        av.error = Reason::Named(ReasonCode::CannotLoadLibavcodec, why ? why : kAvcodecName);
        return av;
    }
    Reason& e = av.error;
    Find(avcodec, "avcodec_find_decoder", av.findDecoder, e);
    Find(avcodec, "avcodec_find_decoder_by_name", av.findDecoderByName, e);
    Find(avcodec, "avcodec_alloc_context3", av.allocContext, e);
    Find(avcodec, "avcodec_open2", av.open, e);
    Find(avcodec, "avcodec_free_context", av.freeContext, e);
    Find(avcodec, "avcodec_send_packet", av.sendPacket, e);
    Find(avcodec, "avcodec_receive_frame", av.receiveFrame, e);
    Find(avcodec, "av_packet_alloc", av.packetAlloc, e);
    Find(avcodec, "av_packet_free", av.packetFree, e);
    Find(avcodec, "av_new_packet", av.newPacket, e);
    Find(avcodec, "av_packet_unref", av.packetUnref, e);
    Find(avutil, "av_frame_alloc", av.frameAlloc, e);
    Find(avutil, "av_frame_free", av.frameFree, e);
    Find(avutil, "av_frame_unref", av.frameUnref, e);
    Find(avutil, "av_channel_layout_default", av.defaultLayout, e);
    Find(avutil, "av_log_set_level", av.setLogLevel, e);
    // Damaged data is passed over and counted by us; the library's own
    // messages would land among the program's output.
    if (!e) av.setLogLevel(AV_LOG_QUIET);
    return av;
}

const AvLibrary& Av() {
    static const AvLibrary library = LoadLibrary();
    return library;
}

// libavcodec's own Speex decoder first: libspeex writes "notification: ..."
// lines of its own on stderr. Both are handed one frame at a time.
const AVCodec* FindDecoder(const AvLibrary& av, SoundCodec codec) {
    switch (codec) {
    case SoundCodec::Nellymoser: return av.findDecoder(AV_CODEC_ID_NELLYMOSER);
    case SoundCodec::Speex: {
        const AVCodec* decoder = av.findDecoderByName("speex");
        if (decoder == nullptr) decoder = av.findDecoderByName("libspeex");
        return decoder ? decoder : av.findDecoder(AV_CODEC_ID_SPEEX);
    }
    case SoundCodec::G711ALaw: return av.findDecoder(AV_CODEC_ID_PCM_ALAW);
    case SoundCodec::G711MuLaw: return av.findDecoder(AV_CODEC_ID_PCM_MULAW);
    default: return nullptr;  // not a speech codec
    }
}

// A float sample as 16 bits, rounded and clipped the way libswresample does.
int16_t ToInt16(float sample) {
    const long value = std::lrintf(sample * 32768.0f);
    return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

struct CSpeechDecoder::Impl {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    uint16_t channels = 1;
    bool speexFrames = false;  // packets go to the decoder a Speex frame at a time
    std::vector<int16_t> samples;  // one decoded frame, interleaved 16-bit
    std::vector<SpeexFrameBits> frames;  // the Speex frames of the packet in hand
    std::vector<uint8_t> framePacket;    // one of them as a packet of its own
    bool damaged = false;     // the packet in hand held data the decoder refused
    size_t damagedPackets = 0;
    bool outOfMemory = false;

    ~Impl() {
        const AvLibrary& av = Av();
        if (frame) av.frameFree(&frame);
        if (packet) av.packetFree(&packet);
        if (context) av.freeContext(&context);
    }

    // The decoded frame as interleaved 16-bit samples of our channels: a
    // channel the decoder did not give repeats its last one.
    bool Convert() {
        const size_t frames = static_cast<size_t>(std::max(frame->nb_samples, 0));
        const int given = std::max(frame->ch_layout.nb_channels, 1);
        const auto format = static_cast<AVSampleFormat>(frame->format);
        samples.resize(frames * channels);
        for (uint16_t c = 0; c < channels; ++c) {
            const int from = std::min<int>(c, given - 1);
            int16_t* out = samples.data() + c;
            switch (format) {
            case AV_SAMPLE_FMT_S16:
                for (size_t i = 0; i < frames; ++i) out[i * channels] = reinterpret_cast<const int16_t*>(frame->data[0])[i * given + from];
                break;
            case AV_SAMPLE_FMT_S16P:
                for (size_t i = 0; i < frames; ++i) out[i * channels] = reinterpret_cast<const int16_t*>(frame->extended_data[from])[i];
                break;
            case AV_SAMPLE_FMT_FLT:
                for (size_t i = 0; i < frames; ++i) out[i * channels] = ToInt16(reinterpret_cast<const float*>(frame->data[0])[i * given + from]);
                break;
            case AV_SAMPLE_FMT_FLTP:
                for (size_t i = 0; i < frames; ++i) out[i * channels] = ToInt16(reinterpret_cast<const float*>(frame->extended_data[from])[i]);
                break;
            default: return false;  // no decoder of ours gives another layout
            }
        }
        return true;
    }

    // Takes every frame the decoder has ready to the sink.
    bool Drain(const Sink& sink) {
        const AvLibrary& av = Av();
        for (;;) {
            const int result = av.receiveFrame(context, frame);
            // EAGAIN: it wants the next packet; EOF: finished; anything else:
            // this packet was damaged, and is dropped.
            if (result < 0) {
                if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) damaged = true;
                return true;
            }
            const bool converted = Convert();
            av.frameUnref(frame);
            if (converted && !samples.empty() && !sink(samples.data(), samples.size() / channels)) return false;
        }
    }

    // Sends one packet and takes what it gives. False once the sink has
    // refused samples or memory ran out.
    bool Send(const uint8_t* bytes, size_t size, const Sink& sink) {
        const AvLibrary& av = Av();
        if (av.newPacket(packet, static_cast<int>(size)) < 0) {
            outOfMemory = true;
            return false;
        }
        std::memcpy(packet->data, bytes, size);
        const int sent = av.sendPacket(context, packet);
        av.packetUnref(packet);
        if (sent == AVERROR(ENOMEM)) {
            outOfMemory = true;
            return false;
        }
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            damaged = true;
            return true;
        }
        return Drain(sink);
    }

    // A Speex packet, frame by frame; what follows damage in it is dropped.
    bool SendSpeexFrames(const uint8_t* bytes, size_t size, const Sink& sink) {
        if (!FindSpeexFrames(bytes, size, frames)) damaged = true;
        for (const SpeexFrameBits& bits : frames) {
            CopySpeexFrame(bytes, bits, framePacket);
            if (!Send(framePacket.data(), framePacket.size(), sink)) return false;
        }
        return true;
    }
};

CSpeechDecoder::CSpeechDecoder() = default;
CSpeechDecoder::~CSpeechDecoder() = default;

bool CSpeechDecoder::Open(SoundCodec codec, uint32_t sampleRate, uint16_t channels, Reason* why) {
    Close();
    finishedDamaged_ = 0;
    finishedOutOfMemory_ = false;
    const AvLibrary& av = Av();
    if (av.error) {
        *why = av.error;
        return false;
    }
    const AVCodec* decoder = FindDecoder(av, codec);
    if (decoder == nullptr) {
        *why = Reason::Named(ReasonCode::NoSpeechDecoder, CodecName(codec));
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->channels = std::max<uint16_t>(channels, 1);
    impl->speexFrames = codec == SoundCodec::Speex;
    impl->context = av.allocContext(decoder);
    impl->packet = av.packetAlloc();
    impl->frame = av.frameAlloc();
    if (!impl->context || !impl->packet || !impl->frame) {
        *why = ReasonCode::OutOfMemory;
        return false;
    }
    impl->context->sample_rate = static_cast<int>(sampleRate);
    av.defaultLayout(&impl->context->ch_layout, impl->channels);
    if (av.open(impl->context, decoder, nullptr) < 0) {
        *why = Reason::Named(ReasonCode::CannotOpenSpeechDecoder, CodecName(codec));
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

bool CSpeechDecoder::TakesWholePackets() const { return impl_ && impl_->speexFrames; }

bool CSpeechDecoder::Decode(const uint8_t* bytes, size_t size, const Sink& sink) {
    if (!impl_ || size == 0) return true;
    if (impl_->outOfMemory) return false;
    impl_->damaged = false;
    bool more = false;
    try {
        if (impl_->speexFrames) {
            more = impl_->SendSpeexFrames(bytes, size, sink);
        } else if (size <= INT32_MAX) {
            more = impl_->Send(bytes, size, sink);
        } else {
            impl_->damaged = true;
            more = true;
        }
    } catch (const std::bad_alloc&) {
        impl_->outOfMemory = true;
    }
    if (impl_->damaged) ++impl_->damagedPackets;
    return more;
}

bool CSpeechDecoder::Finish(const Sink& sink) {
    if (!impl_) return true;
    bool ok = false;
    if (!impl_->outOfMemory) {
        impl_->damaged = false;
        Av().sendPacket(impl_->context, nullptr);
        try {
            ok = impl_->Drain(sink);
        } catch (const std::bad_alloc&) {
            impl_->outOfMemory = true;
        }
        if (impl_->damaged) ++impl_->damagedPackets;
    }
    Close();
    return ok;
}

size_t CSpeechDecoder::DamagedPackets() const { return impl_ ? impl_->damagedPackets : finishedDamaged_; }

bool CSpeechDecoder::OutOfMemory() const { return impl_ ? impl_->outOfMemory : finishedOutOfMemory_; }

void CSpeechDecoder::Close() {
    if (!impl_) return;
    finishedDamaged_ = impl_->damagedPackets;
    finishedOutOfMemory_ = impl_->outOfMemory;
    impl_.reset();
}

std::optional<SpeechFormat> SpeechFormatOf(const SoundEncoding& flags) {
    const uint32_t rate = flags.SampleRate();
    const uint16_t channels = flags.isStereo ? 2 : 1;
    switch (flags.format) {
    case SoundFormat::Nellymoser16k: return SpeechFormat{SoundCodec::Nellymoser, 16000, 1};
    case SoundFormat::Nellymoser8k: return SpeechFormat{SoundCodec::Nellymoser, 8000, 1};
    case SoundFormat::Nellymoser: return SpeechFormat{SoundCodec::Nellymoser, rate, 1};
    case SoundFormat::G711ALaw: return SpeechFormat{SoundCodec::G711ALaw, rate, channels};
    case SoundFormat::G711MuLaw: return SpeechFormat{SoundCodec::G711MuLaw, rate, channels};
    case SoundFormat::Speex: return SpeechFormat{SoundCodec::Speex, 16000, 1};
    default: return std::nullopt;
    }
}
