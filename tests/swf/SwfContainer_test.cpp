// Loading movies: signature, FileLength, compressed bodies, the header fields,
// the probe, file handles and the output stem.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>

#include "support/Bytes.h"
#include "support/SwfWriter.h"
#include "swf/SwfFile.h"

using namespace testsupport;

namespace {

// An uncompressed movie of exactly `size` bytes (at least 13) with a 1-byte
// RECT; FileLength says `size` unless given.
Bytes MovieOfSize(size_t size, std::optional<uint32_t> fileLength = {}) {
    // The 13 bytes are the 8-byte file header, the 1-byte RECT, 2 bytes of frame rate and 2 of
    // frame count. The rest is zero filler, so a size of 40 adds 27 bytes. A size under 13 would
    // wrap around in the unsigned subtraction.
    Bytes image = SwfWriter().Rect(0, 0, 0, 0).Raw(Bytes(size - 13, 0)).Image();
    uint32_t length = fileLength ? *fileLength : static_cast<uint32_t>(size);
    // FileLength sits in bytes 4 to 7, low byte first: 40 is written as 28 00 00 00. Writing it
    // over the finished image lets a case claim any length without changing how many bytes the
    // file really has.
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return image;
}

// FileLength stays as it was, so the header now claims more than the file holds: a 40-byte movie
// with 1 byte dropped has 39 bytes and still says 40. The drop must not exceed the size, or the
// unsigned subtraction wraps.
Bytes Truncated(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// The version, the length and the body stay as they are. Putting CWS on an uncompressed movie
// therefore gives a header that promises a zlib stream over bytes that are not one.
Bytes WithSignature(Bytes bytes, const char* signature) {
    for (int i = 0; i < 3; ++i) bytes[i] = static_cast<uint8_t>(signature[i]);
    return bytes;
}

// Bytes that deflate does not shrink, so that every compressed byte carries body data.
Bytes NoiseTag(size_t size) {
    // The fixed seed makes each call with the same size give the same bytes. LoadCases depends on
    // this: it builds the compressed movie and measures its uncompressed image from two separate
    // calls.
    std::mt19937 random(7);
    Bytes body(size);
    for (auto& b : body) b = static_cast<uint8_t>(random());
    return EncodeTag(kTagProtect, body);
}

// A RECT of Nbits 31 makes a 21-byte header body: the image is 29 bytes
// without tags.
SwfWriter WideRectMovie() { return SwfWriter().Rect(-(1 << 30), (1 << 30) - 1, 0, 20, 31); }

// Counts this process's open descriptors through the Linux proc file system. The descriptor that
// the directory walk itself holds is counted too, but it is there in each call, so two counts can
// still be compared for equality.
int OpenFileCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// One file and what Load must answer for it. With headerOnly set the load is a probe, which wants
// the 8 header bytes and 20 more but not the whole body. The same file can therefore pass as a
// probe and fail as a full load, or the reverse.
struct LoadCase {
    const char* name;
    Bytes file;
    bool headerOnly;
    bool loads;
};

// The table is shared: one test checks the expected answers, another checks that loading from
// memory agrees with loading from a file. Most rows stand in pairs around a limit, such as 20 and
// 21 bytes for a full load, or 27 and 28 for a probe.
std::vector<LoadCase> LoadCases() {
    const Bytes compressed40 = SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Build(true);
    // The image is 13 header bytes, a 2-byte tag header and 40 noise bytes, 55 in all. The rows
    // below set FileLength to 46, which the stream more than fills and which loads, and to 56,
    // which it misses by one byte and which is refused.
    const uint32_t image40 = static_cast<uint32_t>(SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Image().size());
    return {
        {"FileLength 20", MovieOfSize(20), false, false},
        {"FileLength 21", MovieOfSize(21), false, true},
        {"FileLength 27", MovieOfSize(27), false, true},
        {"probe of a 21-byte file", MovieOfSize(21), true, false},
        {"probe of a 27-byte file", MovieOfSize(27), true, false},
        {"probe of a 28-byte file", MovieOfSize(28), true, true},
        {"FileLength 0", MovieOfSize(40, 0), false, false},
        {"surplus bytes after FileLength", MovieOfSize(50, 40), false, true},
        {"one body byte missing", Truncated(MovieOfSize(40), 1), false, false},
        {"body missing but 20 bytes there, probe", Truncated(MovieOfSize(40), 5), true, true},
        {"FileLength far beyond a tiny file", MovieOfSize(40, 0xFFFFFFFFu), false, false},
        {"7 bytes", Truncated(MovieOfSize(21), 14), false, false},
        {"empty file", {}, false, false},
        {"signature FWX", WithSignature(MovieOfSize(40), "FWX"), false, false},
        {"signature GWS", WithSignature(MovieOfSize(40), "GWS"), false, false},
        {"signature fws", WithSignature(MovieOfSize(40), "fws"), false, false},
        {"signature CWT", WithSignature(compressed40, "CWT"), false, false},
        {"header reaching FileLength exactly", WideRectMovie().Image(29), false, true},
        {"FileLength ending inside the header", WideRectMovie().Build(false, 28), false, false},
        {"RECT longer than the probe's 20 bytes", WideRectMovie().Raw(Bytes(20, 0)).Image(), true, false},
        {"CWS", compressed40, false, true},
        {"CWS probe", compressed40, true, true},
        {"CWS inflating past FileLength", SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Build(true, image40 - 9),
         false, true},
        {"CWS inflating short of FileLength", SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Build(true, image40 + 1),
         false, false},
        {"CWS missing its last bytes", Truncated(compressed40, 12), false, false},
        {"CWS with a garbage stream", WithSignature(MovieOfSize(40), "CWS"), false, false},
        {"CWS FileLength far beyond a tiny file", SwfWriter().Build(true, 0xFFFFFFFFu), false, false},
        {"CWS FileLength beyond any inflation", SwfWriter().Build(true, 0x7FFFFFF0u), false, false},
        {"CWS ending inside the header", WideRectMovie().Build(true, 28), false, false},
    };
}

// Each case overwrites the same path but gets a new CSwfFile, so no field can carry over from the
// case before. The cases cover both answers of Load and the state it leaves behind for each.
TEST(SwfContainer, LoadAcceptsOnlyWholeImagesWithFittingHeaders) {
    TempDir dir;
    for (const LoadCase& c : LoadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("movie.swf");
        WriteFile(path, c.file);
        CSwfFile swf;
        ASSERT_EQ(swf.Load(path, c.headerOnly), c.loads);
        // Only a full load that succeeds keeps an image. Its size and its read limit both equal
        // FileLength, even where the file has surplus bytes: the 50-byte file that claims 40 ends
        // up with 40.
        if (c.loads && !c.headerOnly) {
            ASSERT_TRUE(swf.data);
            EXPECT_EQ(swf.dataSize, swf.fileLength);
            EXPECT_EQ(swf.readEnd, swf.fileLength);
            // A compressed file cannot be compared byte for byte with the inflated image, so this
            // check is for uncompressed ones. It starts after the 8 header bytes and stops at
            // FileLength, which leaves surplus bytes out. A case that loads is not empty, so
            // reading its first byte is valid.
            if (c.file[0] == 'F') {
                EXPECT_TRUE(std::equal(c.file.begin() + 8, c.file.begin() + swf.fileLength, swf.data.get() + 8));
            }
        } else {
            // A refused load and a successful probe look the same here: no image, and zero for
            // both sizes. Code that reads tags must therefore look at data and not just at the
            // result of Load.
            EXPECT_FALSE(swf.data);
            EXPECT_EQ(swf.dataSize, 0u);
            EXPECT_EQ(swf.readEnd, 0u);
        }
    }
}

// Every refusal says why, with the lengths where lengths disagree.
TEST(SwfContainer, RefusalsSayWhy) {
    const Bytes compressed40 = SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Build(true);
    const struct {
        const char* name;
        Bytes file;
        bool headerOnly;
        // The whole message is compared, so a change of wording in the loader has to be made here
        // as well. The lengths in it come from the case: 0x7FFFFFF0 is 2147483632, and 55 is the
        // size of the image with the 40-byte noise tag.
        std::string reason;
    } cases[] = {
        {"empty file", {}, false, "not a SWF movie"},
        {"7 bytes", Truncated(MovieOfSize(21), 14), false, "not a SWF movie"},
        {"foreign signature", WithSignature(MovieOfSize(40), "GIF"), false, "not a SWF movie"},
        {"FileLength 20", MovieOfSize(20), false, "not a SWF movie: its header gives a length of 20 bytes"},
        {"one body byte missing", Truncated(MovieOfSize(40), 1), false,
         "shorter than its header says: the file holds 39 bytes, its header says 40 bytes"},
        {"probe of a 21-byte file", MovieOfSize(21), true, "too short for a movie header: 21 bytes"},
        {"FileLength ending inside the header", WideRectMovie().Build(false, 28), false,
         "damaged header: it runs past the end of the movie"},
        {"CWS FileLength beyond any inflation", SwfWriter().Build(true, 0x7FFFFFF0u), false,
         "shorter than its header says: 21 bytes of compressed data cannot give the 2147483632 bytes its header says"},
        {"CWS with a garbage stream", WithSignature(MovieOfSize(40), "CWS"), false,
         "damaged compressed stream: unknown compression method"},
        {"CWS missing its last bytes", Truncated(compressed40, 12), false,
         "damaged compressed stream: it ends after 47 bytes of the 55 bytes its header says"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.File("movie.swf"), c.file);
        CSwfFile swf;
        EXPECT_FALSE(swf.Load(dir.File("movie.swf"), c.headerOnly));
        EXPECT_EQ(swf.LoadError(), c.reason);
    }
    // A load that succeeds leaves the reason empty, so an empty LoadError can be read as no
    // refusal.
    CSwfFile swf;
    WriteFile(dir.File("good.swf"), MovieOfSize(40));
    ASSERT_TRUE(swf.Load(dir.File("good.swf"), false));
    EXPECT_EQ(swf.LoadError(), "");
}

// The rect holds xMin, xMax, yMin and yMax in twips, 20 to a pixel; width, height and frameRate
// are what the loader must make of the raw fields. Without nbits the writer picks the field width
// itself.
struct HeaderCase {
    const char* name;
    int32_t rect[4];
    std::optional<int> nbits;
    uint8_t rateFraction, rateInteger;
    uint16_t frameCount;
    uint8_t version;
    int32_t width, height, frameRate;
};

TEST(SwfContainer, HeaderFieldsFromEveryKindOfLoad) {
    // Sizes are the difference of the edges divided by 20, cut toward zero: 0 - 30 gives -1, and
    // -41 - 40 = -81 gives -4. With Nbits 31 the width is 2147483647 twips, the largest int32_t
    // value, and gives 107374182. The frame rate keeps its integer byte alone, so a rate of 0x00
    // with fraction 0x80 reads as 0.
    const HeaderCase cases[] = {
        {"Nbits 0", {0, 0, 0, 0}, 0, 0, 12, 1, 6, 0, 0, 12},
        {"550 x 400", {0, 11000, 0, 8000}, {}, 0, 30, 100, 10, 550, 400, 30},
        {"negative extents truncate toward zero", {30, 0, 0, -30}, {}, 0, 24, 2, 9, -1, -1, 24},
        {"mixed signs", {-20, 20, 40, -41}, {}, 0, 1, 3, 8, 2, -4, 1},
        {"half a frame per second", {0, 20, 0, 20}, {}, 0x80, 0x00, 7, 0, 1, 1, 0},
        {"24 fps, version 255, most frames", {0, 20, 0, 20}, {}, 0x00, 0x18, 65535, 255, 1, 1, 24},
        {"fraction byte dropped", {0, 20, 0, 20}, 12, 0xFF, 0xFF, 0, 4, 1, 1, 255},
        {"Nbits 31", {-(1 << 30), (1 << 30) - 1, 0, 20}, 31, 0, 12, 1, 6, 107374182, 1, 12},
    };
    TempDir dir;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwfWriter writer;
        writer.Rect(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.nbits)
            .FrameRate(c.rateFraction, c.rateInteger)
            .FrameCount(c.frameCount)
            .Version(c.version);
        // Measured before any tag is added, so it is the offset at which the first tag will start.
        // Nbits 0 gives 8 + 1 + 4 = 13; Nbits 31 takes 5 + 4 * 31 = 129 bits, so 17 bytes, and
        // gives 29.
        const uint32_t headerEnd = static_cast<uint32_t>(writer.Image().size());
        // The 20 filler bytes bring even the shortest image, 13 header bytes and two 2-byte tags,
        // to 37 bytes. A probe that fails here then fails because of the header's length and not
        // because the movie is too short.
        writer.Tag(kTagShowFrame, {}).End().Raw(Bytes(20, 0));
        // A probe sees 8 + 20 = 28 bytes of the image. Of these cases only the one with Nbits 31,
        // whose header ends at 29, does not fit.
        const bool fitsProbe = headerEnd <= 28;

        for (Compression compression : {Compression::None, Compression::Zlib, Compression::Lzma}) {
            SCOPED_TRACE(compression == Compression::None ? "FWS" : compression == Compression::Zlib ? "CWS" : "ZWS");
            const std::string path = dir.File("movie.swf");
            WriteFile(path, writer.Build(compression));
            CSwfFile swf;
            ASSERT_TRUE(swf.Load(path, false));
            EXPECT_EQ(swf.width, c.width);
            EXPECT_EQ(swf.height, c.height);
            EXPECT_EQ(swf.frameRate, c.frameRate);
            EXPECT_EQ(swf.frameCount, c.frameCount);
            EXPECT_EQ(swf.version, c.version);
            // The offset counts bytes of the uncompressed image, so the same value is expected for
            // all three forms.
            EXPECT_EQ(swf.firstTagPos, headerEnd);

            SwfHeaderInfo info;
            // The probe runs on a new object, so it cannot answer from fields that the full load
            // above has filled. When the header does not fit, the record is not looked at.
            ASSERT_EQ(CSwfFile().GetHeaderInfo(path.c_str(), &info), fitsProbe);
            if (!fitsProbe) continue;
            EXPECT_EQ(info.width, c.width);
            EXPECT_EQ(info.height, c.height);
            EXPECT_EQ(info.frameRate, c.frameRate);
            EXPECT_EQ(info.frameCount, c.frameCount);
            EXPECT_EQ(info.version, c.version);
        }
    }
}

// In a ZWS file bytes 8 to 11 hold the compressed length, byte 12 the first LZMA property byte, 13
// to 16 the dictionary size with its low byte first, and the data starts at 17. The file must hold
// at least those 17 bytes.
Bytes WithLzmaProperties(Bytes zws, uint8_t first, uint32_t dictionary) {
    zws[12] = first;
    for (int i = 0; i < 4; ++i) zws[13 + i] = static_cast<uint8_t>(dictionary >> (8 * i));
    return zws;
}

// A movie held in memory (inside another movie) loads exactly as its bytes
// would as a file: the same refusals and reasons, the same notes of a
// lenient load, the same header and image.
TEST(SwfContainer, MovieInMemoryLoadsAsItsFileWould) {
    std::vector<LoadCase> cases = LoadCases();
    // The noise tag gives the encoder data it cannot shrink, and the 5000 equal bytes give it a
    // long run of repeats, so the stream has both kinds of content.
    const SwfWriter lzmaMovie = SwfWriter().Raw(NoiseTag(300)).Raw(EncodeTag(kTagProtect, Bytes(5000, 7)));
    const Bytes zws = lzmaMovie.Build(Compression::Lzma);
    cases.push_back({"ZWS", zws, false, true});
    cases.push_back({"ZWS probe", zws, true, true});
    cases.push_back({"ZWS truncated", Truncated(zws, 40), false, false});
    // A 15-byte file has the compressed length and three of the five property bytes, so it breaks
    // off before the LZMA data begins.
    cases.push_back({"ZWS ending inside its LZMA header", Bytes(zws.begin(), zws.begin() + 15), false, false});
    TempDir dir;
    for (const LoadCase& c : cases) {
        // The expected answer in the table is for a strict load, and a lenient one may accept
        // more. For this reason the memory load is compared with the file load and not with
        // c.loads.
        for (const bool lenient : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lenient ? ", lenient" : ""));
            WriteFile(dir.File("movie.swf"), c.file);
            CSwfFile file, memory;
            file.lenient = memory.lenient = lenient;
            const bool fromFile = file.Load(dir.File("movie.swf"), c.headerOnly);
            ASSERT_EQ(memory.LoadBytes(c.file.data(), c.file.size(), c.headerOnly), fromFile);
            EXPECT_EQ(memory.LoadError(), file.LoadError());
            EXPECT_EQ(memory.LoadNote(), file.LoadNote());
            EXPECT_EQ(memory.fileLength, file.fileLength);
            EXPECT_EQ(memory.version, file.version);
            EXPECT_EQ(memory.width, file.width);
            EXPECT_EQ(memory.height, file.height);
            EXPECT_EQ(memory.frameRate, file.frameRate);
            EXPECT_EQ(memory.frameCount, file.frameCount);
            EXPECT_EQ(memory.firstTagPos, file.firstTagPos);
            // The equal sizes are asserted first, because the comparison of bytes below reads the
            // memory image over the range of the file image.
            ASSERT_EQ(memory.dataSize, file.dataSize);
            ASSERT_EQ(static_cast<bool>(memory.data), static_cast<bool>(file.data));
            if (file.data) {
                EXPECT_TRUE(std::equal(file.data.get() + 8, file.data.get() + file.dataSize, memory.data.get() + 8));
            }
            // The stem comes from a path, and a movie in memory has none. It is the one field here
            // that is not compared with the file's.
            EXPECT_EQ(memory.stem, "");
        }
    }
}

// LZMA-compressed movies load like zlib-compressed ones, under the same
// bounds: a length the data cannot give is refused before any allocation, a
// damaged stream with its reason.
TEST(SwfContainer, ZwsMoviesLoadUnderTheSameBounds) {
    const SwfWriter movie = SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(300)).Raw(EncodeTag(kTagProtect, Bytes(5000, 7)));
    const Bytes image = movie.Image();
    // 13 header bytes, 306 for the noise tag and 5006 for the run come to 5325, as a body of 63
    // bytes or more takes a 6-byte tag header. The lying length below is then 6325, and the reason
    // must say that decoding ended after 5325.
    const uint32_t imageSize = static_cast<uint32_t>(image.size());
    const Bytes zws = movie.Build(Compression::Lzma);
    // Fixes the layout that the damaged cases rely on: the stored compressed length counts what
    // follows the first 17 bytes, so it leaves out the five property bytes.
    ASSERT_EQ(GetU32(zws, 8), zws.size() - 17);
    const struct {
        const char* name;
        Bytes file;
        std::string reason;  // empty: loads
    } cases[] = {
        {"good", zws, ""},
        {"decoding past FileLength", movie.Build(Compression::Lzma, imageSize - 100), ""},
        {"a dictionary size of 4 GiB", WithLzmaProperties(zws, zws[12], 0xFFFFFFFFu), ""},
        // How far the data goes depends on the encoder: only the start is compared.
        {"truncated", Truncated(zws, 40), "damaged compressed stream: it ends after "},
        {"a lying length", movie.Build(Compression::Lzma, imageSize + 1000),
         "damaged compressed stream: it ends after " + std::to_string(imageSize) + " bytes of the " +
             std::to_string(imageSize + 1000) + " bytes its header says"},
        {"a length beyond any LZMA data", movie.Build(Compression::Lzma, 0xFFFFFFF0u),
         "shorter than its header says: " + std::to_string(zws.size() - 12) +
             " bytes of compressed data cannot give the 4294967280 bytes its header says"},
        {"properties LZMA cannot take", WithLzmaProperties(zws, 0xFF, 1 << 20),
         "damaged compressed stream: its LZMA properties are not valid"},
        {"ends inside the LZMA header", Bytes(zws.begin(), zws.begin() + 15),
         "damaged compressed stream: the file ends inside its LZMA header"},
        {"garbage data", [&] {
             // The first 17 bytes stay intact, so the lengths and properties are accepted and the
             // refusal has to come from the decoder. The filler is computed, byte 17 becoming 17 *
             // 131 mod 256 = 179, so each run sees the same garbage.
             Bytes bad = zws;
             for (size_t i = 17; i < bad.size(); ++i) bad[i] = static_cast<uint8_t>(i * 131);
             return bad;
         }(),
         "damaged compressed stream: the LZMA data is corrupt"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.File("movie.swf"), c.file);
        CSwfFile swf;
        EXPECT_EQ(swf.Load(dir.File("movie.swf"), false), c.reason.empty());
        // The expected reason is compared as a prefix, since some messages end in a number that
        // depends on the encoder. For a case that loads, the whole message is taken; a prefix of
        // length 0 would match any error.
        EXPECT_EQ(swf.LoadError().substr(0, c.reason.empty() ? std::string::npos : c.reason.size()), c.reason);
        if (c.reason.empty()) {
            ASSERT_TRUE(swf.data);
            // Compared up to FileLength and not to the end of the image: the case that claims 100
            // bytes less than the stream holds must give just the first 5225.
            EXPECT_TRUE(std::equal(image.begin() + 8, image.begin() + swf.fileLength, swf.data.get() + 8));
        } else {
            EXPECT_FALSE(swf.data);
        }
    }
}

// The add batch's probe of a ZWS movie decodes its header alone: it reads
// the start of the data only, so damage further on does not matter to it.
TEST(SwfContainer, ZwsProbeReadsTheHeaderAlone) {
    SwfWriter movie = SwfWriter().Version(11).FrameRate(0, 30).FrameCount(9);
    // The noise keeps the compressed file large, which leaves room to damage it far behind the
    // header. A body that shrank well could end before the first damaged byte.
    movie.Raw(NoiseTag(300000)).End();
    Bytes zws = movie.Build(Compression::Lzma);
    ASSERT_GT(zws.size(), 100000u);
    for (size_t i = 80000; i < zws.size(); ++i) zws[i] = 0;  // damage past the probe's reach
    TempDir dir;
    WriteFile(dir.File("movie.swf"), zws);
    CSwfFile swf;
    SwfHeaderInfo info;
    ASSERT_TRUE(swf.GetHeaderInfo(dir.File("movie.swf").c_str(), &info)) << swf.LoadError();
    EXPECT_EQ(info.version, 11);
    EXPECT_EQ(info.width, 550);
    EXPECT_EQ(info.frameRate, 30);
    EXPECT_EQ(info.frameCount, 9);
    // The full load of the same file must fail. This shows that the damage is real and that the
    // probe passed because it did not read that far.
    EXPECT_FALSE(swf.Load(dir.File("movie.swf"), false));
}

TEST(SwfContainer, GetHeaderInfoNeedsPathAndRecord) {
    TempDir dir;
    const std::string path = dir.File("movie.swf");
    SwfWriter().End().Raw(Bytes(8, 0)).WriteTo(path);  // 28 bytes and more: probed whole
    CSwfFile swf;
    SwfHeaderInfo info;
    // A marker value. The three refused calls, for no path, no record and no file, must leave the
    // record as the caller had it; the good call then replaces 77 with the writer's default width
    // of 550.
    info.width = 77;
    EXPECT_FALSE(swf.GetHeaderInfo(nullptr, &info));
    EXPECT_FALSE(swf.GetHeaderInfo(path.c_str(), nullptr));
    EXPECT_FALSE(swf.GetHeaderInfo(dir.File("missing.swf").c_str(), &info));
    EXPECT_EQ(info.width, 77);
    EXPECT_TRUE(swf.GetHeaderInfo(path.c_str(), &info));
    EXPECT_EQ(info.width, 550);
}

TEST(SwfContainer, FileIsClosedAfterEveryLoad) {
    TempDir dir;
    const Bytes good = SwfWriter().End().Build();
    const Bytes goodCompressed = SwfWriter().End().Build(true);
    // Two files that load and three that do not, cut short or with a foreign signature, so the
    // ways out of Load after an error are run as well as the normal one.
    const Bytes files[] = {good, goodCompressed, Truncated(good, 1), Truncated(goodCompressed, 4),
                           WithSignature(good, "XWS")};
    const int before = OpenFileCount();
    for (const Bytes& file : files) {
        for (bool headerOnly : {false, true}) {
            const std::string path = dir.File("movie.swf");
            WriteFile(path, file);
            CSwfFile swf;
            swf.Load(path, headerOnly);
            // The count is taken while swf still exists, so the file has to be closed by Load
            // itself and not later by the destructor.
            EXPECT_EQ(OpenFileCount(), before);
            EXPECT_TRUE(std::filesystem::remove(path));
        }
    }
}

TEST(SwfContainer, StemIsThePathWithoutTheNameExtension) {
    TempDir dir;
    // A directory with a dot in its name. Cutting the path at its last dot would turn
    // takes.v2/intro into takes, so the extension must be looked for in the file name alone.
    std::filesystem::create_directory(dir.File("takes.v2"));
    const struct {
        std::string name, stem;
    } cases[] = {
        {"intro.swf", "intro"},
        {"INTRO.SWF", "INTRO"},
        {"intro.final.swf", "intro.final"},
        {"intro", "intro"},
        {"takes.v2/intro", "takes.v2/intro"},
        {"takes.v2/intro.swf", "takes.v2/intro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.File(c.name), SwfWriter().End().Build());
        CSwfFile swf;
        ASSERT_TRUE(swf.Load(dir.File(c.name), false));
        // The stem keeps the directory, so names built from it land beside the movie.
        EXPECT_EQ(swf.stem, dir.File(c.stem));
    }
}

TEST(SwfContainer, ResetAndReloadLeaveNoStaleImage) {
    TempDir dir;
    const std::string good = dir.File("good.swf");
    const std::string bad = dir.File("bad.swf");
    SwfWriter().FrameCount(9).End().Raw(Bytes(8, 0)).WriteTo(good);
    WriteFile(bad, Truncated(SwfWriter().End().Build(), 1));

    // One object is used throughout, since the test is about what an earlier load leaves behind. A
    // refused load after a good one must drop the old image, or its tags could be taken for those
    // of the new file.
    CSwfFile swf;
    ASSERT_TRUE(swf.Load(good, false));
    EXPECT_FALSE(swf.Load(bad, false));
    EXPECT_FALSE(swf.data);
    EXPECT_EQ(swf.readEnd, 0u);

    ASSERT_TRUE(swf.Load(good, false));
    ASSERT_TRUE(swf.Load(good, true));  // a probe drops the image, keeps the stem
    EXPECT_FALSE(swf.data);
    EXPECT_EQ(swf.stem, dir.File("good"));
    EXPECT_EQ(swf.frameCount, 9);

    ASSERT_TRUE(swf.Load(good, false));
    // Reset goes further than a refused load or a probe: the header fields, the stem and the list
    // of produced files go too, and output numbers start again at 1, not 0.
    swf.Reset();
    EXPECT_FALSE(swf.data);
    EXPECT_EQ(swf.dataSize, 0u);
    EXPECT_EQ(swf.readEnd, 0u);
    EXPECT_EQ(swf.fileLength, 0u);
    EXPECT_EQ(swf.pos, 0u);
    EXPECT_EQ(swf.firstTagPos, 0u);
    EXPECT_EQ(swf.frameCount, 0);
    EXPECT_EQ(swf.width, 0);
    EXPECT_EQ(swf.version, 0);
    EXPECT_TRUE(swf.stem.empty());
    EXPECT_EQ(swf.nextOutputNumber, 1u);
    EXPECT_TRUE(swf.produced.empty());
}

}  // namespace
