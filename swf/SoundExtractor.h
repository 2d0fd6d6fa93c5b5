#pragma once

// The sound extractor: walks the records of a loaded movie's timelines (the
// main one and every sprite's), keeps the stream of each timeline, and has
// every event sound and every stream written to a file of its own through
// the writers of audio/, numbered and named by COutputNames. Tags are read
// into records first (SwfTags.h); the handlers here only write.

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/OutputFile.h"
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
    // The movies inside it that the walk found.
    const std::vector<BinaryMovie>& BinaryMovies() const { return binaryMovies_; }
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
    void On(const StartSoundTag&) {}
    void On(const StartSound2Tag&) {}
    void On(const DefineButtonSoundTag&) {}
    void On(const TagError& error);

    SoundOrigin OriginOf(const SoundEncoding& flags, bool isStream) const;
    void ExportPcmSound(const DefineSoundTag& sound, const SoundOrigin& origin);
    void ExportAdpcmSound(const DefineSoundTag& sound, const SoundOrigin& origin);
    void ExportMp3Sound(const DefineSoundTag& sound, const SoundOrigin& origin);
    void ExportSpeechSound(const DefineSoundTag& sound, const SoundOrigin& origin);
    bool OpenStreamOutput();
    void WriteStreamBlock(ByteSpan data);
    void CloseStream();
    void NameExportedSounds();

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
    // Names ExportAssets and SymbolClass gave each sound and sprite so far.
    std::unordered_map<uint16_t, std::shared_ptr<std::vector<std::string>>> exportNames_;
    std::bitset<65536> defined_;  // the ids DefineSound and DefineSprite defined so far
    std::vector<BinaryMovie> binaryMovies_;
    size_t firstProduced_;  // this movie's records in the result begin here
    size_t firstSkipped_;
    WalkProgress* progress_ = nullptr;
};
