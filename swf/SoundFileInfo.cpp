/*
 * Maps the enums that describe a sound to a codec group, to fixed strings and to a speech test. A
 * raw format code goes through CodecOfFormat first, and its result is what the codec functions
 * take. The functions keep no state, and the strings are literals, so a caller may hold the
 * pointer without freeing it.
 */
#include "swf/SoundFileInfo.h"

SoundCodec CodecOfFormat(SoundFormat format) {
    switch (format) {
    case SoundFormat::PcmNative:
    case SoundFormat::PcmLittleEndian: return SoundCodec::Pcm;
    case SoundFormat::Adpcm: return SoundCodec::Adpcm;
    case SoundFormat::Mp3: return SoundCodec::Mp3;
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Nellymoser8k:
    case SoundFormat::Nellymoser: return SoundCodec::Nellymoser;
    case SoundFormat::G711ALaw: return SoundCodec::G711ALaw;
    case SoundFormat::G711MuLaw: return SoundCodec::G711MuLaw;
    case SoundFormat::Speex: return SoundCodec::Speex;
    }
    // Codes without an enumerator match no case and land here: a 4-bit field holding 9 gives
    // Unknown, while 5 gives Nellymoser.
    return SoundCodec::Unknown;
}

const char* CodecKey(SoundCodec codec) {
    switch (codec) {
    case SoundCodec::Pcm: return "pcm";
    case SoundCodec::Adpcm: return "adpcm";
    case SoundCodec::Mp3: return "mp3";
    case SoundCodec::Nellymoser: return "nellymoser";
    case SoundCodec::Speex: return "speex";
    case SoundCodec::G711ALaw: return "g711-alaw";
    case SoundCodec::G711MuLaw: return "g711-mulaw";
    // With no default label, a compiler that checks switches over enums can report an enumerator
    // added later but not handled here.
    case SoundCodec::Unknown: break;
    }
    return "unknown";
}

const char* CodecName(SoundCodec codec) {
    switch (codec) {
    case SoundCodec::Pcm: return "PCM";
    case SoundCodec::Adpcm: return "ADPCM";
    case SoundCodec::Mp3: return "MP3";
    case SoundCodec::Nellymoser: return "Nellymoser";
    case SoundCodec::Speex: return "Speex";
    case SoundCodec::G711ALaw: return "G.711 A-law";
    case SoundCodec::G711MuLaw: return "G.711 mu-law";
    case SoundCodec::Unknown: break;
    }
    return "an unknown format";
}

// Not the opposite of IsPlainCodec: Unknown is false in both.
bool IsSpeechCodec(SoundCodec codec) {
    return codec == SoundCodec::Nellymoser || codec == SoundCodec::Speex || codec == SoundCodec::G711ALaw ||
           codec == SoundCodec::G711MuLaw;
}

const char* FormatKey(SoundFileFormat format) {
    switch (format) {
    case SoundFileFormat::Mp3: return "mp3";
    case SoundFileFormat::Flac: return "flac";
    case SoundFileFormat::Ogg: return "ogg";
    case SoundFileFormat::Wave: break;
    }
    return "wave";
}

const char* TransitionKey(ButtonTransition transition) {
    switch (transition) {
    case ButtonTransition::IdleToOverUp: return "idleToOverUp";
    case ButtonTransition::OverUpToOverDown: return "overUpToOverDown";
    case ButtonTransition::OverDownToOverUp: return "overDownToOverUp";
    // Shares the final return, so a value outside the enum also reads as overUpToIdle.
    case ButtonTransition::OverUpToIdle: break;
    }
    return "overUpToIdle";
}

// The dot is part of the result, and Wave gives ".wav" although its key is "wave", so neither
// string can be built from the other.
const char* FormatExtension(SoundFileFormat format) {
    switch (format) {
    case SoundFileFormat::Mp3: return ".mp3";
    case SoundFileFormat::Flac: return ".flac";
    case SoundFileFormat::Ogg: return ".ogg";
    case SoundFileFormat::Wave: break;
    }
    return ".wav";
}
