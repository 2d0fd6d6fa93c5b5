#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/PosixFiles.h"
#include "files/Reason.h"
#include "swf/SoundInfo.h"

// The SoundFormat field of a sound's flags byte (4 bits). Codes without a
// name (9, 10, 12 to 15) are formats no decoder knows; they keep their
// number.
enum class SoundFormat : uint8_t {
    PcmNative = 0,  // uncompressed, in the byte order of the machine that made it
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    G711ALaw = 7,
    G711MuLaw = 8,
    Speex = 11,
};

// How a movie stores a sound, the SoundFormat codes grouped.
enum class SoundCodec : uint8_t { Pcm, Adpcm, Mp3, Nellymoser, Speex, G711ALaw, G711MuLaw, Unknown };

SoundCodec CodecOfFormat(SoundFormat format);
// PCM, ADPCM and MP3: written without a decoder of speech.
inline bool IsPlainCodec(SoundCodec codec) {
    return codec == SoundCodec::Pcm || codec == SoundCodec::Adpcm || codec == SoundCodec::Mp3;
}
// "pcm", "adpcm", "mp3", "nellymoser", "speex", "g711-alaw", "g711-mulaw",
// "unknown": names for scripts.
const char* CodecKey(SoundCodec codec);
// "PCM", "ADPCM", "MP3", "Nellymoser", "Speex", "G.711 A-law", "G.711 mu-law":
// names for people.
const char* CodecName(SoundCodec codec);
// The speech formats, which are extracted only on request.
bool IsSpeechCodec(SoundCodec codec);

// One start of an event sound by a StartSound or StartSound2 tag.
struct SoundStart {
    uint16_t timeline = 0;  // 0: the main timeline; else the id of the sprite whose frame starts it
    uint32_t frame = 0;     // of that timeline, from 0
    double seconds = 0;     // the frame's start: frame / the movie's frame rate
    SoundInfo info;

    bool operator==(const SoundStart&) const = default;
};

// The state changes of a button that DefineButtonSound gives a sound to.
enum class ButtonTransition : uint8_t { OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp };
// "overUpToIdle", "idleToOverUp", "overUpToOverDown", "overDownToOverUp".
const char* TransitionKey(ButtonTransition transition);

struct ButtonSound {
    uint16_t buttonId = 0;
    ButtonTransition transition = ButtonTransition::OverUpToIdle;

    bool operator==(const ButtonSound&) const = default;
};

// When a movie plays a sound, as its tags say (scripts aside): the cue sheet
// of one sound.
struct SoundCues {
    // An event sound: its starts in tag order, and the buttons that play it.
    std::vector<SoundStart> starts;
    std::vector<ButtonSound> buttons;
    // A stream: the frame of its timeline that holds its first block, and
    // when that frame starts.
    uint32_t startFrame = 0;
    double startSeconds = 0;
};

// Facts of a movie's soundtrack.
struct SoundtrackFacts {
    double seconds = 0;
    // The event sounds (by their character) and the streams (by the
    // timeline they are on) heard in it.
    uint32_t sources = 0;
    // The movie has scripts (ActionScript), which the soundtrack leaves
    // out: what they start, stop or change is not in it.
    bool scriptsLeftOut = false;
};

// Where a sound comes from in its movie.
struct SoundOrigin {
    SoundCodec codec = SoundCodec::Pcm;
    SoundFormat format = SoundFormat::PcmNative;
    bool isStream = false;      // a sound stream, not an event sound (DefineSound)
    bool isSoundtrack = false;  // the movie's soundtrack: its timeline's sounds mixed
    // An audio file the movie keeps whole in a DefineBinaryData tag (whose
    // id is characterId), written as it stands; codec and format say nothing.
    bool isAsset = false;
    uint16_t characterId = 0;   // an event sound's SoundId
    uint16_t timeline = 0;      // 0: the main timeline; else the id of the sprite it is in
    // The names ExportAssets and SymbolClass give the character (the event
    // sound, or for a stream its sprite, or for the main timeline's stream
    // the movie's own class), in tag order; shared by every sound of the
    // character. None when there are none.
    std::shared_ptr<const std::vector<std::string>> exportNames;
    // A sound of a movie inside the movie: the ids of the DefineBinaryData
    // tags that hold it, from the outermost movie in (characterId and
    // timeline are then those inside the innermost one). Empty for the
    // movie's own sounds.
    std::vector<uint16_t> embeddedIn;
    // When the movie plays it (none for a soundtrack, or an event sound the
    // movie never starts).
    std::shared_ptr<const SoundCues> cues;
    // A soundtrack's facts.
    std::shared_ptr<const SoundtrackFacts> soundtrack;

    const std::vector<std::string>& ExportNames() const {
        static const std::vector<std::string> none;
        return exportNames ? *exportNames : none;
    }
};

// What a sound file is: a WAV or an MP3 file, or (audio files a movie keeps
// as they stand) an Ogg or a FLAC file.
enum class SoundFileFormat : uint8_t { Wave, Mp3, Flac, Ogg };

// "wave", "mp3", "flac" and "ogg": what a file is, for scripts and lists.
const char* FormatKey(SoundFileFormat format);
// ".wav", ".mp3", ".flac", ".ogg".
const char* FormatExtension(SoundFileFormat format);

// One sound file produced from a movie. Duration in seconds is
// sampleCount / sampleRate.
struct SoundFileInfo {
    uint16_t channels = 0;       // 1 or 2
    uint16_t bitsPerSample = 0;  // 8 or 16
    uint32_t sampleRate = 0;     // Hz
    uint32_t sampleCount = 0;    // sample frames
    int32_t isMp3 = 0;           // 1 for an MP3 file, 0 for a WAV (or an Ogg or FLAC) file
    // A FLAC file (isMp3 is 0): the decoded samples encoded to FLAC, or an
    // asset kept as it stands.
    bool isFlac = false;
    bool isOgg = false;          // an Ogg file (isMp3 is 0)
    // The file stood there before this extraction, holding exactly the bytes
    // it would have written: a run that resumes takes it as this sound's.
    bool existing = false;
    std::string path;            // full path of the file
    SoundOrigin origin;          // what the movie holds it as
    // The file as it was written (or found), so that converting the movie
    // again deletes it only while it is still that file (not one the user put
    // there since).
    FileState stamp;

    SoundFileFormat Format() const {
        return isMp3 ? SoundFileFormat::Mp3
               : isFlac ? SoundFileFormat::Flac
               : isOgg  ? SoundFileFormat::Ogg
                        : SoundFileFormat::Wave;
    }
};

// A sound of the last extraction that did not reach the disk as it should:
// its file could not be created or written (path is the name tried), it was
// cut at the size limit of a WAV file (it is listed as produced too), or the
// conversion of WAV files to MP3 or FLAC could not replace its WAV file
// (path is the WAV file that stays, convertedName the name of the file it
// could not become, reason the encoder's).
struct UnwrittenSound {
    enum class Kind { NotWritten, Cut, NotConverted };

    std::string path;
    Reason reason;
    Kind kind = Kind::NotWritten;
    std::string convertedName;                            // NotConverted only
    SoundFileFormat convertedTo = SoundFileFormat::Mp3;   // NotConverted only: what it was to become
};

// A sound of the last extraction written as far as its data could be
// decoded: the movie holds damaged data in it, which was left out (path: the
// file written; reason: what was lost, DamagedSpeechFrames or
// DamagedSpeechBlocks).
struct DamagedSound {
    std::string path;
    Reason reason;
};

// A sound of the last extraction that was passed over: a speech sound with
// their extraction not asked for, or a format no decoder knows.
struct SkippedSound {
    SoundOrigin origin;
    bool decodable = false;  // a speech sound, which the extraction of speech sounds writes
};
