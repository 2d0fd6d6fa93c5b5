#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/OutputFile.h"
#include "swf/MovieImage.h"
#include "swf/SoundFileInfo.h"
#include "swf/SpeechDecoder.h"

// What a movie's sounds are named after (STEM_001.wav): its path without the
// extension of its file name (a dot in a folder name is not an extension);
// the whole path when the name has no dot.
std::string SoundStemOf(const std::string& movie);

// Result of the header-only probe of a movie.
struct SwfHeaderInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    int32_t frameCount = 0;
    uint16_t version = 0;
};

struct SwfRect {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
};

// An output file being written, under a hidden temporary name until it is
// whole: a WAV file stops at the last whole frame its header can describe.
struct SoundOutput {
    COutputFile file;         // not created yet for a stream that got no block
    bool isWav = false;
    uint32_t frameBytes = 1;  // WAV: bytes of one sample frame
    uint64_t dataBytes = 0;   // bytes written after the header
    bool cut = false;         // stopped at the WAV size limit
    std::string failure;      // why a write failed; empty while all went well
};

// The sound stream of the timeline being walked, with its open output.
struct StreamState {
    uint32_t format = 0;      // SoundFormat code of the stream
    uint32_t rateIndex = 0;
    uint32_t is16Bit = 0;     // StreamSoundSize bit
    uint32_t isStereo = 0;    // StreamSoundType bit
    uint32_t blockSampleCount = 0;
    SoundOutput output;       // its file, created when the first block comes
    SoundFileInfo info;       // the file being written; sampleCount counts frames so far
    std::unique_ptr<CSpeechDecoder> decoder;  // a speech stream's, opened at its first block
    uint32_t speechBlocks = 0;         // the blocks that went to the decoder
    uint32_t damagedBlocks = 0;        // those it met damaged data in
    bool skipPending = false;  // a stream passed over, to be reported at its first block

    // A stream is open once its output is named (path is the name it is to
    // take), with or without a file yet.
    bool IsOpen() const { return !info.path.empty(); }
};

// Sample rates indexed by the 2-bit rate field of a sound flags byte.
inline constexpr uint32_t kSoundRates[4] = {5512, 11025, 22050, 44100};

// Most sample bytes a WAV file can hold: its RIFF size field (36 + the data)
// must fit 32 bits.
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

// Movies whose image would be larger than their compressed body times this
// are refused before anything is allocated. Deflate cannot expand by more
// than about 1032 to 1 (a 258-byte match per two bits).
inline constexpr uint64_t kMaxInflateRatio = 1032;
// LZMA at best spends about 0.022 bit on each of the 14 decisions of a
// 273-byte repeated match (probabilities saturate at 2017/2048), about 7090
// bytes per compressed byte; a megabyte-scale run of zeros gives 7017.
inline constexpr uint64_t kMaxLzmaRatio = 8192;
// Slack for the wrapper and block headers of tiny streams.
inline constexpr uint64_t kDecompressSlack = 4096;

// Movies inside movies (the data of DefineBinaryData tags) are read no
// deeper than this below the movie given...
inline constexpr int kMaxEmbeddingDepth = 16;
// ...and, uncompressed, all of them together may take no more than this:
// so a movie holding itself over and over, or compressed data that claims
// gigabytes, ends with a reason in bounded time and memory.
inline constexpr uint64_t kEmbeddedBytesBudget = 512ull << 20;

// A movie held in the data of a DefineBinaryData tag.
struct BinaryMovie {
    uint16_t id = 0;      // the tag's CharacterId
    uint32_t offset = 0;  // where its data starts in the image of the movie holding it
    uint32_t size = 0;    // the data's length, to the end of the tag
};

// A movie inside the movie that was not read (refused as a movie file would
// be, or past a bound), or that a lenient load read as far as it went.
struct EmbeddedMovieReport {
    std::vector<uint16_t> embeddedIn;  // the DefineBinaryData ids that hold it, outermost first
    std::string reason;                // why it was not read, or the lenient load's note
    bool refused = true;
};

// Reader of Flash movies and extractor of their sounds.
//
// The container layer loads the uncompressed movie image into `data`; the tag
// walk runs over that image and has every sound written beside the movie;
// each finished file is appended to the produced list.
class CSwfFile {
public:
    CSwfFile();
    virtual ~CSwfFile();
    CSwfFile(const CSwfFile&) = delete;
    CSwfFile& operator=(const CSwfFile&) = delete;

    // --- container ---
    bool Load(const std::string& path, bool headerOnly);
    // Load of a movie held in memory, as if those bytes were its file; the
    // image may point into them, so they must outlive it. Sets no stem.
    bool LoadBytes(const uint8_t* bytes, size_t size, bool headerOnly);
    bool GetHeaderInfo(const char* path, SwfHeaderInfo* info);
    void Reset();

    // --- bit reader over data[pos .. readEnd) ---
    // Reads past readEnd yield zero bits and set `overrun`; nothing outside
    // the image is ever touched.
    void ResetBits();
    uint32_t GetBits(int n);
    int32_t GetSBits(int n);
    void ReadRect(SwfRect& rect);
    // Byte-aligned reads: move pos directly and drop pending bits.
    uint32_t ReadU16();
    uint32_t ReadU32();
    void Skip(uint32_t bytes);

    // --- ADPCM ---
    void DecodeAdpcm(uint32_t sampleFrames, bool isStereo, bool is16Bit, uint8_t* buffer);
    // The same in pieces: the code size field, then whole packets (every call
    // but the last a multiple of 4096 frames) from the bit reader's position.
    uint32_t ReadAdpcmCodeSize();
    void DecodeAdpcmPackets(uint32_t codeSize, uint32_t sampleFrames, bool isStereo, bool is16Bit, uint8_t* buffer);

    // --- tag walk ---
    // Writes the sounds beside the movie, or into outputFolder when one is
    // given (named after the movie's file name without its extension).
    bool ExtractSounds(const std::string& path, bool convertToMp3, const std::string& outputFolder = {});
    // The part of ExtractSounds after the Load: walks the movie just loaded
    // and writes its sounds. False when the movie turned out not to be
    // readable whole after all (a mapped movie that shrank meanwhile).
    bool ExtractLoadedSounds(const std::string& outputFolder = {});
    const std::vector<SoundFileInfo>& Produced() const { return produced; }
    // The sounds of the last extraction that were not written, or cut.
    const std::vector<UnwrittenSound>& Unwritten() const { return unwritten; }
    // The sounds of the last extraction that were passed over, in tag order.
    const std::vector<SkippedSound>& Skipped() const { return skipped; }
    // The sounds of the last extraction written without the damaged data
    // the movie holds in them.
    const std::vector<DamagedSound>& Damaged() const { return damaged; }
    // Why the last Load, ExtractSounds or GetHeaderInfo refused the movie;
    // empty after a success.
    const std::string& LoadError() const { return loadError; }
    // What a lenient Load let pass (a movie shorter than its header says);
    // empty when the movie was whole.
    const std::string& LoadNote() const { return loadNote; }
    // The movies in the DefineBinaryData tags of the movie's main timeline,
    // in tag order, found by the last walk (searched or not).
    const std::vector<BinaryMovie>& EmbeddedMovies() const { return binaryMovies; }
    // The movies inside the movie that were refused or read leniently.
    const std::vector<EmbeddedMovieReport>& EmbeddedReports() const { return embeddedReports; }
    // Loads the movie and finds its embedded movies, writing nothing; info,
    // when given, receives what its header says.
    bool FindEmbeddedMovies(const std::string& path, SwfHeaderInfo* info = nullptr);
    uint32_t ReadTagHeader();
    bool WalkTags(bool inSprite);
    // Walks the loaded movie and writes its own sounds.
    void WalkMovie();
    void OnDefineSound();
    void OnSoundStreamHead();
    void OnSoundStreamBlock();
    void OnDefineSprite();
    void OnExportNames();
    void NameExportedSounds();
    void OnDefineBinaryData();
    // Whether bytes are a movie by its header: the probe of a movie file
    // would accept them.
    bool IsMovie(const uint8_t* bytes, size_t size);
    // Extracts the sounds of each embedded movie found by the walk, its own
    // embedded movies after them, as if each were a file of its own; the
    // numbering and the lists go on from this movie's. depth is theirs (1
    // for the movies inside the movie given), budgetLeft the uncompressed
    // bytes they may still take.
    void ExtractEmbeddedMovies(int depth, uint64_t& budgetLeft);
    // Takes over what the movie in binary data id gave: its records, marked
    // as embedded in id, follow this movie's.
    void TakeEmbeddedResults(CSwfFile& inner, uint16_t id);

    // --- export ---
    // The next free name, held for this extraction until ReleaseName; a name
    // that cannot even be looked at is returned unheld, its errno in error.
    std::string MakeOutputName(bool isMp3, int* error = nullptr);
    bool NameOutput(SoundOutput& output, SoundFileInfo& info);
    bool CreateOutputFile(SoundOutput& output, SoundFileInfo& info, WriteBuffer& buffer);
    bool WriteWavHeader(SoundOutput& output, const SoundFileInfo& info);
    size_t TakeRoom(SoundOutput& output, size_t count);
    bool Append(SoundOutput& output, const uint8_t* bytes, size_t count);
    bool AppendAdpcm(SoundOutput& output, uint32_t sampleFrames, bool isStereo, bool is16Bit);
    bool FinishOutput(SoundOutput& output);
    bool PublishOutput(SoundOutput& output, SoundFileInfo& info);
    bool FinishSound(SoundOutput& output, SoundFileInfo& info, bool isStream);
    bool ExportPcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount);
    bool ExportAdpcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount);
    bool ExportMp3Sound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount);
    bool ExportSpeechSound(uint32_t format, uint32_t rateIndex, bool isStereo, uint32_t sampleCount);
    // Decodes bytes through the decoder into the output, in pieces; at most
    // maxFrames frames are kept. Returns the frames appended.
    uint64_t AppendDecoded(SoundOutput& output, CSpeechDecoder& decoder, const uint8_t* bytes, size_t count,
                           uint64_t maxFrames);
    uint64_t FinishDecoding(SoundOutput& output, CSpeechDecoder& decoder, uint64_t maxFrames);
    bool AppendSamples(SoundOutput& output, const int16_t* samples, size_t frames, uint64_t maxFrames,
                       uint64_t& appended);
    bool OpenStreamOutput();
    void WriteStreamBlock();
    void CloseStream();
    void ConvertWavsToMp3();
    // Removes every file the extraction has written so far (the movie could
    // not be read whole after all) and clears what it reported and skipped.
    void RemoveProduced();
    // The movie file no longer stands as it did when Load opened it: it was
    // written over, truncated, replaced or removed since.
    bool MovieChangedSinceOpened() const;
    // Gives up the extraction in hand (memory ran out): the files being
    // written are discarded, those written are removed.
    void AbandonExtraction();

    // --- container members ---
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    int32_t frameCount = 0;
    uint16_t version = 0;
    CMovieImage data;                 // the uncompressed image, or none
    size_t dataSize = 0;              // bytes held in data (fileLength, or 28 when probing)
    uint32_t fileLength = 0;
    uint32_t pos = 0;
    uint32_t firstTagPos = 0;
    uint32_t bitBuffer = 0;
    uint32_t bitsLeft = 0;
    uint32_t readEnd = 0;   // first offset the readers may not touch
    bool overrun = false;   // a read ran into readEnd since the last clear
    std::string stem;
    // The movie file a full Load opened, and how it stood then.
    std::string moviePath;
    std::optional<FileState> openedState;
    std::string loadError;
    std::string loadNote;

    // --- settings, kept across Reset ---
    // Speech sounds (Nellymoser, Speex, G.711) are decoded and written; off,
    // they are passed over without using a number, and listed as skipped.
    bool extractSpeech = false;
    // A movie shorter than its header says (an FWS file cut short, a
    // compressed stream that ends early) is read as far as it goes instead of
    // being refused; LoadNote says so.
    bool lenient = false;
    // The sounds of the movies inside the movie (DefineBinaryData tags whose
    // data is a movie) are extracted too, after the movie's own.
    bool extractEmbedded = false;
    // What the movies inside one movie may take uncompressed, all together;
    // lowered only by tests.
    uint64_t embeddedBytesBudget = kEmbeddedBytesBudget;
    // Most bytes a compressed movie's image may take; a movie needing more
    // is refused before anything is allocated. Movies inside a movie get
    // what is left of their budget.
    uint64_t decompressLimit = UINT64_MAX;

    // --- tag walk members ---
    // Where the current stream and the event sound being written gather
    // their bytes (declared before every output, so that they outlive them).
    WriteBuffer streamBuffer;
    WriteBuffer eventBuffer;
    uint32_t nextTagPos = 0;
    std::list<StreamState> streamStack;  // pushed and popped at the front
    std::list<StreamState> spareStates;  // nodes kept for the next sprite's push
    int spriteDepth = 0;
    uint16_t timeline = 0;  // the sprite being walked, 0 for the main timeline
    // Names ExportAssets and SymbolClass gave each sound and sprite so far.
    std::unordered_map<uint16_t, std::shared_ptr<std::vector<std::string>>> exportNames;
    std::bitset<65536> soundsAndSprites;  // the ids DefineSound and DefineSprite defined so far
    std::vector<BinaryMovie> binaryMovies;  // the embedded movies met so far
    std::unique_ptr<CSwfFile> headerProbe;   // reads the headers of binary data, made when first needed
    std::vector<EmbeddedMovieReport> embeddedReports;

    // --- export members ---
    std::vector<SoundFileInfo> produced;
    std::vector<UnwrittenSound> unwritten;
    std::vector<SkippedSound> skipped;
    std::vector<DamagedSound> damaged;
    SoundOrigin eventOrigin;  // the DefineSound being exported
    StreamState stream;
    bool convertToMp3 = false;
    uint32_t nextOutputNumber = 1;
    std::vector<uint8_t> decodeBuffer;  // decoded ADPCM packets on their way to the disk
    // Sample bytes a WAV output may hold; lowered only by tests, which cannot
    // write 4 GiB files.
    uint64_t wavDataLimit = kMaxWavDataBytes;
};

// Something stands at path: a file, folder, symlink (dangling or not), FIFO
// or device. An output never takes such a name.
bool FileExists(const std::string& path);
