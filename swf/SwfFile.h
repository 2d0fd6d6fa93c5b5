#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "swf/SoundFileInfo.h"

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

// The sound stream of the timeline being walked, with its open output.
struct StreamState {
    uint32_t format = 0;      // SoundFormat code of the stream
    uint32_t rateIndex = 0;
    uint32_t is16Bit = 0;     // StreamSoundSize bit
    uint32_t isStereo = 0;    // StreamSoundType bit
    uint32_t blockSampleCount = 0;
    int output = -1;          // open file descriptor, -1 when none
    bool writeFailed = false; // a write to output failed; the file is dropped at close
    SoundFileInfo info;       // the file being written; sampleCount counts frames so far

    bool IsOpen() const { return output >= 0 && !info.path.empty(); }
};

// Sample rates indexed by the 2-bit rate field of a sound flags byte.
inline constexpr uint32_t kSoundRates[4] = {5512, 11025, 22050, 44100};

// Longest path an output may have, terminator excluded (the 260-byte limit).
inline constexpr size_t kMaxPathLength = 259;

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

    // --- tag walk ---
    bool ExtractSounds(const std::string& path, bool convertToMp3);
    const std::vector<SoundFileInfo>& Produced() const { return produced; }
    uint32_t ReadTagHeader();
    bool WalkTags(bool inSprite);
    void OnDefineSound();
    void OnSoundStreamHead();
    void OnSoundStreamBlock();
    void OnDefineSprite();

    // --- export ---
    std::string MakeOutputName(bool isMp3);
    bool WriteWavHeader(int& output, const std::string& path, bool isStereo,
                        uint32_t bitsPerSample, uint32_t sampleRate);
    bool FinishWav(int& output);
    bool FinishEventWav(int& output, bool written, SoundFileInfo& info);
    bool ExportPcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount);
    bool ExportAdpcmSound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount);
    bool ExportMp3Sound(uint32_t rateIndex, bool is16Bit, bool isStereo, uint32_t sampleCount);
    bool OpenStreamOutput();
    void WriteStreamBlock();
    void CloseStream();
    void ConvertWavsToMp3();

    // --- container members ---
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    int32_t frameCount = 0;
    uint16_t version = 0;
    std::unique_ptr<uint8_t[]> data;  // the uncompressed image, or none
    size_t dataSize = 0;              // bytes held in data (fileLength, or 28 when probing)
    uint32_t fileLength = 0;
    uint32_t pos = 0;
    uint32_t firstTagPos = 0;
    uint32_t bitBuffer = 0;
    uint32_t bitsLeft = 0;
    uint32_t readEnd = 0;   // first offset the readers may not touch
    bool overrun = false;   // a read ran into readEnd since the last clear
    std::string stem;

    // --- tag walk members ---
    uint32_t nextTagPos = 0;
    std::list<StreamState> streamStack;  // pushed and popped at the front
    std::list<StreamState> spareStates;  // nodes kept for the next sprite's push
    int spriteDepth = 0;

    // --- export members ---
    std::vector<SoundFileInfo> produced;
    StreamState stream;
    bool convertToMp3 = false;
    uint32_t nextOutputNumber = 1;
    std::vector<uint8_t> decodeBuffer;  // decoded ADPCM stream block, reused across blocks
};

// A regular file exists at path (an existing file is never taken as free).
bool FileExists(const std::string& path);
