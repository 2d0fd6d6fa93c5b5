#pragma once

// The speech formats of movies (Nellymoser, Speex, G.711 A-law and µ-law)
// decoded to 16-bit samples through libavcodec.
//
// The library is loaded the first time a decoder is opened, not when the
// program starts: linked, it and the many libraries it needs would cost every
// start of every program tens of milliseconds and 17 MiB, for sounds most
// movies do not hold. Where it cannot be loaded, Open says why and these
// sounds are reported as not written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <optional>

#include "swf/SoundFileInfo.h"
#include "swf/SwfTags.h"

// What a speech format decodes to.
struct SpeechFormat {
    SoundCodec codec;
    uint32_t sampleRate;
    uint16_t channels;
};

// Nellymoser and Speex are mono; Speex is always 16 kHz wideband, whatever
// the rate field says; G.711 takes the rate field and the type bit. None for
// the formats that are no speech.
std::optional<SpeechFormat> SpeechFormatOf(const SoundEncoding& flags);

class CSpeechDecoder {
public:
    // Receives decoded samples: frames sample frames of the channels given to
    // Open, interleaved. Returning false stops the decoding (the output takes
    // nothing more).
    using Sink = std::function<bool(const int16_t* samples, size_t frames)>;

    CSpeechDecoder();
    ~CSpeechDecoder();
    CSpeechDecoder(const CSpeechDecoder&) = delete;
    CSpeechDecoder& operator=(const CSpeechDecoder&) = delete;

    // Opens a decoder of a speech codec giving channels channels at
    // sampleRate. False with the reason in why when libavcodec cannot be
    // loaded or lacks the decoder.
    bool Open(SoundCodec codec, uint32_t sampleRate, uint16_t channels, Reason* why);
    // Speex packs its frames bit after bit: a packet cannot be cut into
    // pieces. The others decode the same from any whole blocks of a packet.
    bool TakesWholePackets() const;

    // Decodes one packet (a stream block, or a piece of an event sound) and
    // hands over what it gives. Damaged data gives nothing and the decoding
    // goes on with the next packet, as a player plays on; it is counted. A
    // Speex packet goes to the decoder frame by frame, and what follows
    // damage in it is dropped. False once the sink has refused samples or
    // memory ran out.
    bool Decode(const uint8_t* bytes, size_t size, const Sink& sink);
    // Hands over the samples the decoder still holds; the decoder is then
    // closed (its counts stay).
    bool Finish(const Sink& sink);
    void Close();

    // The packets so far in which the decoder met damaged data.
    size_t DamagedPackets() const;
    // Memory ran out while decoding: the samples stop there.
    bool OutOfMemory() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    size_t finishedDamaged_ = 0;  // the counts of a decoder finished
    bool finishedOutOfMemory_ = false;
};
