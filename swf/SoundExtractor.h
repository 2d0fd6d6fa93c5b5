#pragma once

// The sound extractor: walks the records of a loaded movie's timelines (the
// main one and every sprite's), keeps the stream of each timeline, and has
// every event sound and every stream written to a file of its own through
// the writers of audio/, numbered and named by COutputNames. Tags are read
// into records first (SwfTags.h); the handlers here only write.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/Mp3Silence.h"
#include "audio/AudioFiles.h"
#include "files/OutputFile.h"
#include "swf/ExportNames.h"
#include "swf/ExtractOptions.h"
#include "swf/MovieLoader.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"
#include "swf/SoundOutput.h"
#include "swf/SpeechDecoder.h"
#include "swf/SwfTags.h"

// Extracts the sounds of a loaded movie into result: its own, then (when the
// options ask) those of the movies inside it, then the MP3 pass. Outputs are
// named after stem. A movie that turns out not to have been read whole (a
// mapped file that shrank, a file another program wrote meanwhile) has its
// files removed and is refused.
void ExtractMovieSounds(const CSwfMovie& movie, const std::string& stem, const ExtractOptions& options,
                        const ExtractLimits& limits, MovieResult& result, const ExtractControl& control = {});

// The movies in the DefineBinaryData tags of a movie's main timeline, in
// tag order, writing nothing.
std::vector<BinaryMovie> FindBinaryMovies(const CSwfMovie& movie);

// A DefineBinaryData tag of a movie's main timeline whose data is a movie or
// an audio file, as the walk met it.
struct BinaryData {
    uint16_t id = 0;
    uint32_t offset = 0;  // where the data starts in the image of the movie
    uint32_t size = 0;
    std::optional<AudioFileFacts> audio;  // an audio file's; none for a movie
    std::shared_ptr<const std::vector<std::string>> exportNames;  // the tag's character's
};

// The walk of one movie. Everything it writes goes into the result it is
// given; what is still being written when it goes (memory ran out) is
// discarded.
class CSoundExtractor {
public:
    // embeddedIn: the ids of the DefineBinaryData tags that hold the movie,
    // from the outermost in; empty for the movie given.
    CSoundExtractor(const CSwfMovie& movie, COutputNames& names, const ExtractOptions& options,
                    const ExtractLimits& limits, MovieResult& result, std::vector<uint16_t> embeddedIn = {});

    // Walks the movie's timelines and writes its sounds; its streams are
    // finished and its sounds given the names the movie exports them by.
    void Walk();
    // The binary data holding movies and audio files that the walk found,
    // in tag order.
    const std::vector<BinaryData>& BinaryDataFound() const { return binaryData_; }
    std::vector<BinaryMovie> BinaryMovies() const;
    std::vector<AudioAsset> AudioAssets() const;
    // The walk of the main timeline tells progress how far it has come.
    void ReportProgressTo(WalkProgress* progress) { progress_ = progress; }

private:
    // The sound stream of the timeline being walked, with its output.
    struct StreamState {
        SoundEncoding flags;
        SoundCodec codec = SoundCodec::Pcm;  // of flags.format
        uint16_t blockSampleCount = 0;
        // Named once its head opened it; its file is made at the first block.
        std::optional<CSoundOutput> output;
        std::unique_ptr<CSpeechDecoder> decoder;  // a speech stream's, opened at its first block
        uint32_t speechBlocks = 0;   // the blocks that went to the decoder
        uint32_t damagedBlocks = 0;  // those it met damaged data in
        bool skipPending = false;    // a stream passed over, to be reported at its first block
        std::optional<uint32_t> lastBlockFrame;  // the frame of its timeline the last block was in
        // The silence its gaps owe, when they are filled: counted in sample
        // frames of its file, or in MP3 frames.
        std::optional<CSilenceOwed> silenceOwed;
        std::unique_ptr<CMp3GapFiller> mp3Gaps;

        bool IsOpen() const { return output && output->IsNamed(); }
    };

    void WalkTimeline(ByteSpan tags, uint16_t timeline, int depth);
    void On(const OtherTag&) {}
    void On(const ShowFrameTag&) {}
    void On(const DefineSoundTag& sound);
    void On(const SoundStreamHeadTag& head);
    void On(const SoundStreamBlockTag& block);
    void On(const DefineSpriteTag& sprite);
    void On(const ExportNamesTag& names);
    void On(const DefineBinaryDataTag& binary);
    void On(const StartSoundTag& start);
    void On(const StartSound2Tag& start);
    void On(const DefineButtonSoundTag& button);
    void On(const PlaceObjectTag&) {}
    void On(const RemoveObjectTag&) {}
    void On(const ScriptTag&) {}
    void On(const TagError& error);

    SoundOrigin OriginOf(const SoundEncoding& flags, bool isStream) const;
    // The output of a sound of this character (see NamePartOf): a WAV file
    // of decoded samples (converted after the walk when the options ask), or
    // an MP3 sound as it stands.
    CSoundOutput MakeOutput(SoundFileInfo info, uint16_t character);
    // What the file of a sound of this character (a sound, or a stream's
    // timeline) carries after its number: its first export name made into a
    // file name, when the options ask for it.
    std::string NamePartOf(uint16_t character) const;
    // Whether another file may be written for the movie: it stops once it
    // has given as many as one movie may.
    bool MayWriteMore();
    void ExportPcmSound(const DefineSoundTag& sound, const SoundOrigin& origin);
    void ExportAdpcmSound(const DefineSoundTag& sound, const SoundOrigin& origin);
    void ExportMp3Sound(const DefineSoundTag& sound, const SoundOrigin& origin);
    void ExportSpeechSound(const DefineSoundTag& sound, const SoundOrigin& origin);
    bool OpenStreamOutput();
    void WriteStreamBlock(ByteSpan data);
    void FillStreamGap(uint32_t movieFrames, ByteSpan next);
    void CloseStream();
    void NameExportedSounds();
    void AttachCues();
    // The start of frame of the movie's timelines, in seconds.
    double SecondsOf(uint32_t frame) const;

    const CSwfMovie& movie_;
    COutputNames& names_;
    const ExtractOptions& options_;
    const ExtractLimits& limits_;
    MovieResult& result_;
    const std::vector<uint16_t> embeddedIn_;
    // Where the current stream and the event sound being written gather
    // their bytes (declared before every output, so that they outlive them).
    WriteBuffer streamBuffer_;
    WriteBuffer eventBuffer_;
    std::vector<uint8_t> decodeBuffer_;  // decoded ADPCM on its way to an output without room of its own
    StreamState stream_;
    int depth_ = 0;          // sprites inside sprites being walked
    uint16_t timeline_ = 0;  // the sprite being walked, 0 for the main timeline
    uint32_t frame_ = 0;     // the frame of that timeline the tag being handled is in
    // The cue sheet gathered so far: the starts of each sound (by its id, or
    // by its class name for StartSound2) and the buttons that play it.
    std::unordered_map<uint16_t, SoundCues> cues_;
    // The starts in tag order: by the sound's id, or (StartSound2) its class name.
    struct StartOf {
        uint16_t soundId = 0;
        std::string className;
        SoundStart start;
    };
    std::vector<StartOf> starts_;
    // Names ExportAssets and SymbolClass gave each character: so far, or all
    // of them from the start when files are named by them.
    CExportNames exportNames_;
    bool namesKnown_ = false;
    std::vector<BinaryData> binaryData_;
    size_t firstProduced_;  // this movie's records in the result begin here
    size_t firstSkipped_;
    WalkProgress* progress_ = nullptr;
};
