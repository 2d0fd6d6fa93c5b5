// The movie loader: signature, FileLength, compressed bodies, the header
// fields, the probe, file handles and the output stem.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>

#include "support/Bytes.h"
#include "support/Reasons.h"
#include "support/SwfWriter.h"
#include "swf/MovieLoader.h"
#include "swf/SwfFile.h"

using namespace testsupport;

namespace {

// What a load (or, headerOnly, a probe) gave.
struct Loaded {
    bool ok = false;
    // Stays empty when the load or probe succeeds.
    Reason refusal;
    // Filled from a loaded movie alone; a probe or a refusal leaves it empty.
    Reason note;
    SwfHeader header;
    Bytes image;  // empty for a probe
};

// The movie belongs to the argument and is gone when this returns, so the image is copied out
// rather than referred to. A refused load leaves the header and image at their defaults.
Loaded Take(MovieLoad load) {
    Loaded loaded;
    loaded.ok = load.movie.has_value();
    loaded.refusal = load.refusal;
    if (load.movie) {
        loaded.note = load.movie->Note();
        loaded.header = load.movie->Header();
        loaded.image.assign(load.movie->Image().begin(), load.movie->Image().end());
    }
    return loaded;
}

// A probe has no image or note to hand over. Both stay empty, which lets the tests treat probes
// and loads alike.
Loaded Take(HeaderProbe probe) {
    Loaded loaded;
    loaded.ok = probe.header.has_value();
    loaded.refusal = probe.refusal;
    if (probe.header) loaded.header = *probe.header;
    return loaded;
}

// A probe takes no options, so lenient has no effect when headerOnly is set.
Loaded LoadFile(const std::string& path, bool headerOnly, bool lenient = false) {
    return headerOnly ? Take(ProbeMovieFile(path)) : Take(LoadMovieFile(path, {.lenient = lenient}));
}

// The span refers to the caller's bytes without copying them; Take copies what is kept before this
// returns.
Loaded LoadBytes(const Bytes& bytes, bool headerOnly, bool lenient = false) {
    return headerOnly ? Take(ProbeMovieBytes(ByteSpan(bytes))) : Take(LoadMovieBytes(ByteSpan(bytes), {.lenient = lenient}));
}

// An uncompressed movie of exactly `size` bytes (at least 13) with a 1-byte
// RECT; FileLength says `size` unless given.
Bytes MovieOfSize(size_t size, std::optional<uint32_t> fileLength = {}) {
    // The 13 fixed bytes are the 8-byte file header, 1 byte of RECT, 2 of frame rate and 2 of
    // frame count. A smaller size would wrap around in the unsigned subtraction and ask for a huge
    // buffer.
    Bytes image = SwfWriter().Rect(0, 0, 0, 0).Raw(Bytes(size - 13, 0)).Image();
    uint32_t length = fileLength ? *fileLength : static_cast<uint32_t>(size);
    // FileLength sits in bytes 4 to 7, lowest byte first: 40 is stored as 28 00 00 00 in
    // hexadecimal.
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return image;
}

Bytes Truncated(Bytes bytes, size_t drop) {
    // The drop must not exceed the size, since the unsigned difference would wrap around and the
    // vector would try to grow.
    bytes.resize(bytes.size() - drop);
    return bytes;
}

Bytes WithSignature(Bytes bytes, const char* signature) {
    // Version and FileLength are kept, so the signature is the one thing that differs from the
    // movie passed in.
    for (int i = 0; i < 3; ++i) bytes[i] = static_cast<uint8_t>(signature[i]);
    return bytes;
}

// Bytes that deflate does not shrink, so that every compressed byte carries body data.
Bytes NoiseTag(size_t size) {
    // The fixed seed gives the same bytes on every run, which the exact lengths expected in the
    // refusal tests depend on.
    std::mt19937 random(7);
    Bytes body(size);
    for (auto& b : body) b = static_cast<uint8_t>(random());
    return EncodeTag(kTagProtect, body);
}

// A RECT of Nbits 31 makes a 21-byte header body: the image is 29 bytes
// without tags.
SwfWriter WideRectMovie() { return SwfWriter().Rect(-(1 << 30), (1 << 30) - 1, 0, 20, 31); }

// Counts the entries Linux shows for this process's open descriptors. The listing itself holds one
// open and counts it, so a single result is one too high; comparing two results cancels that out.
int OpenFileCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

struct LoadCase {
    const char* name;
    // The complete file as written to disk, which may be cut short or carry a false FileLength on
    // purpose.
    Bytes file;
    bool headerOnly;
    // Whether the load or probe is to succeed in strict mode; lenient results are not covered by
    // this field.
    bool loads;
};

std::vector<LoadCase> LoadCases() {
    const Bytes compressed40 = SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Build(true);
    // The image is 55 bytes: 13 before the tags, 2 of tag header and 40 of noise. The cases below
    // set FileLength 9 under and 1 over it, to inflate past the end and short of it.
    const uint32_t image40 = static_cast<uint32_t>(SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Image().size());
    // Many cases sit in pairs on both sides of a limit. A load needs a FileLength of at least 21.
    // A probe needs 28 bytes of file, the 8-byte file header and 20 more, but does not mind a
    // missing body: 35 of 40 bytes are enough. The wide RECT puts the header's end at 29, so a
    // FileLength of 29 loads and 28 is refused.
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

TEST(MovieLoader, LoadAcceptsOnlyWholeImagesWithFittingHeaders) {
    TempDir dir;
    for (const LoadCase& c : LoadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("movie.swf");
        WriteFile(path, c.file);
        const Loaded swf = LoadFile(path, c.headerOnly);
        // The checks below read the image, so a wrong outcome has to end the test here.
        ASSERT_EQ(swf.ok, c.loads);
        if (c.loads && !c.headerOnly) {
            // The image is cut to FileLength: the 50-byte file that declares 40 gives 40 bytes.
            EXPECT_EQ(swf.image.size(), swf.header.fileLength);
            // An uncompressed file holds the body as it is, so it can be compared directly; for a
            // compressed one the size check above has to do.
            if (c.file[0] == 'F') {
                EXPECT_TRUE(std::equal(c.file.begin() + 8, c.file.begin() + swf.header.fileLength, swf.image.begin() + 8));
            }
        } else {
            // Reached by refused files and by probes, neither of which may give an image.
            EXPECT_TRUE(swf.image.empty());
        }
    }
}

// Every refusal says why, with the lengths where lengths disagree.
TEST(MovieLoader, RefusalsSayWhy) {
    const Bytes compressed40 = SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(40)).Build(true);
    // A plain ReasonCode converts to a Reason without details. Where two lengths are given, the
    // one found comes first and the one declared second: 39 and 40 for a 40-byte movie that lost a
    // byte. In the last case 12 bytes are cut off, the 4-byte zlib checksum and 8 bytes of body,
    // so 47 of 55 bytes come out.
    const struct {
        const char* name;
        Bytes file;
        bool headerOnly;
        Reason reason;
    } cases[] = {
        {"empty file", {}, false, ReasonCode::NotAMovie},
        {"7 bytes", Truncated(MovieOfSize(21), 14), false, ReasonCode::NotAMovie},
        {"foreign signature", WithSignature(MovieOfSize(40), "GIF"), false, ReasonCode::NotAMovie},
        {"FileLength 20", MovieOfSize(20), false, Reason::Numbers(ReasonCode::LengthBelowMinimum, 20)},
        {"one body byte missing", Truncated(MovieOfSize(40), 1), false,
         Reason::Numbers(ReasonCode::ShorterThanHeader, 39, 40)},
        {"probe of a 21-byte file", MovieOfSize(21), true, Reason::Numbers(ReasonCode::TooShortForHeader, 21)},
        {"FileLength ending inside the header", WideRectMovie().Build(false, 28), false, ReasonCode::HeaderPastEnd},
        {"RECT longer than the probe's 20 bytes", WideRectMovie().Raw(Bytes(20, 0)).Image(), true,
         ReasonCode::HeaderPastProbe},
        {"CWS FileLength beyond any inflation", SwfWriter().Build(true, 0x7FFFFFF0u), false,
         Reason::Numbers(ReasonCode::CompressedDataTooShort, 21, 2147483632)},
        {"CWS with a garbage stream", WithSignature(MovieOfSize(40), "CWS"), false,
         Reason::Named(ReasonCode::DamagedZlibStream, "unknown compression method")},
        {"CWS missing its last bytes", Truncated(compressed40, 12), false,
         Reason::Numbers(ReasonCode::StreamEndsEarly, 47, 55)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.File("movie.swf"), c.file);
        const Loaded swf = LoadFile(dir.File("movie.swf"), c.headerOnly);
        EXPECT_FALSE(swf.ok);
        // This compares the numbers or the name in the reason as well as its code.
        EXPECT_EQ(swf.refusal, c.reason);
    }
    WriteFile(dir.File("good.swf"), MovieOfSize(40));
    const Loaded swf = LoadFile(dir.File("good.swf"), false);
    ASSERT_TRUE(swf.ok);
    // A successful load must leave no reason behind, so callers can test the refusal by itself.
    EXPECT_EQ(swf.refusal, Reason());
}

struct HeaderCase {
    const char* name;
    // Left, right, top and bottom edge in twentieths of a pixel, so 0 to 11000 is 550 pixels wide.
    int32_t rect[4];
    std::optional<int> nbits;
    // The rate is stored as a fraction byte followed by a whole byte; 0x80 and 0x00 together mean
    // half a frame per second.
    uint8_t rateFraction, rateInteger;
    uint16_t frameCount;
    uint8_t version;
    // Expected values in whole pixels and whole frames per second, after the rounding.
    int32_t width, height, frameRate;
};

TEST(MovieLoader, HeaderFieldsFromEveryKindOfLoad) {
    // The extents are subtracted first and then divided by 20, dropping the remainder toward zero:
    // 0 - 30 gives -1.5 and so -1, and -41 - 40 gives -4.05 and so -4. With Nbits 31 the width is
    // 2147483647 twentieths, the largest signed 32-bit value, which gives 107374182 pixels.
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
        // This has to be measured before the tags are added: at this point the end of the image is
        // the offset of the first tag.
        const uint32_t headerEnd = static_cast<uint32_t>(writer.Image().size());
        // The 20 extra bytes keep even the shortest movie long enough for the probe, so a refusal
        // there can only come from the header's own length.
        writer.Tag(kTagShowFrame, {}).End().Raw(Bytes(20, 0));
        // A probe sees 8 + 20 bytes. The RECT of Nbits 31 takes 129 bits, or 17 bytes, so that
        // header ends at 8 + 17 + 4 = 29 and is the one case that does not fit.
        const bool fitsProbe = headerEnd <= 28;

        for (Compression compression : {Compression::None, Compression::Zlib, Compression::Lzma}) {
            SCOPED_TRACE(compression == Compression::None ? "FWS" : compression == Compression::Zlib ? "CWS" : "ZWS");
            const std::string path = dir.File("movie.swf");
            WriteFile(path, writer.Build(compression));
            const Loaded swf = LoadFile(path, false);
            ASSERT_TRUE(swf.ok);
            const SwfHeaderInfo shown = InfoOf(swf.header);
            EXPECT_EQ(shown.width, c.width);
            EXPECT_EQ(shown.height, c.height);
            EXPECT_EQ(shown.frameRate, c.frameRate);
            // The loaded header keeps both bytes of the rate, while the info shown above drops the
            // fraction: 0xFFFF here is 255 there.
            EXPECT_EQ(swf.header.frameRate, c.rateFraction | (c.rateInteger << 8));
            EXPECT_EQ(swf.header.frameCount, c.frameCount);
            EXPECT_EQ(swf.header.version, c.version);
            EXPECT_EQ(swf.header.firstTagOffset, headerEnd);

            SwfHeaderInfo info;
            // The probe must refuse the long header in all three forms, although the full load of
            // the same file has just succeeded.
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

Bytes WithLzmaProperties(Bytes zws, uint8_t first, uint32_t dictionary) {
    // In a ZWS file bytes 8 to 11 give the compressed length, byte 12 the LZMA property byte and
    // bytes 13 to 16 the dictionary size, lowest byte first. The data starts at 17.
    zws[12] = first;
    for (int i = 0; i < 4; ++i) zws[13 + i] = static_cast<uint8_t>(dictionary >> (8 * i));
    return zws;
}

// A movie held in memory (inside another movie) loads exactly as its bytes
// would as a file: the same refusals and reasons, the same notes of a
// lenient load, the same header and image.
TEST(MovieLoader, MovieInMemoryLoadsAsItsFileWould) {
    std::vector<LoadCase> cases = LoadCases();
    const SwfWriter lzmaMovie = SwfWriter().Raw(NoiseTag(300)).Raw(EncodeTag(kTagProtect, Bytes(5000, 7)));
    const Bytes zws = lzmaMovie.Build(Compression::Lzma);
    cases.push_back({"ZWS", zws, false, true});
    cases.push_back({"ZWS probe", zws, true, true});
    cases.push_back({"ZWS truncated", Truncated(zws, 40), false, false});
    // 15 bytes end within the LZMA properties, which take bytes 12 to 16.
    cases.push_back({"ZWS ending inside its LZMA header", Bytes(zws.begin(), zws.begin() + 15), false, false});
    TempDir dir;
    for (const LoadCase& c : cases) {
        for (const bool lenient : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lenient ? ", lenient" : ""));
            WriteFile(dir.File("movie.swf"), c.file);
            const Loaded file = LoadFile(dir.File("movie.swf"), c.headerOnly, lenient);
            const Loaded memory = LoadBytes(c.file, c.headerOnly, lenient);
            // The file's result is the yardstick here, not the case's loads field, because a
            // lenient load may accept what a strict one refuses.
            ASSERT_EQ(memory.ok, file.ok);
            EXPECT_EQ(memory.refusal, file.refusal);
            EXPECT_EQ(memory.note, file.note);
            EXPECT_EQ(memory.header, file.header);
            // The comparison below reads as many bytes from memory's image as the file's image
            // has, so unequal sizes must stop the test first.
            ASSERT_EQ(memory.image.size(), file.image.size());
            // An empty image, from a refusal or a probe, has no byte 8 to start from.
            if (!file.image.empty()) {
                EXPECT_TRUE(std::equal(file.image.begin() + 8, file.image.end(), memory.image.begin() + 8));
            }
        }
    }
}

// LZMA-compressed movies load like zlib-compressed ones, under the same
// bounds: a length the data cannot give is refused before any allocation, a
// damaged stream with its reason.
TEST(MovieLoader, ZwsMoviesLoadUnderTheSameBounds) {
    const SwfWriter movie = SwfWriter().Rect(0, 0, 0, 0).Raw(NoiseTag(300)).Raw(EncodeTag(kTagProtect, Bytes(5000, 7)));
    const Bytes image = movie.Image();
    const uint32_t imageSize = static_cast<uint32_t>(image.size());
    const Bytes zws = movie.Build(Compression::Lzma);
    // The compressed length field counts the data after the 17 bytes of headers, without the
    // properties.
    ASSERT_EQ(GetU32(zws, 8), zws.size() - 17);
    const struct {
        const char* name;
        Bytes file;
        // A Reason converts to true when it holds a code, so an empty one marks the cases that
        // must load.
        Reason reason;  // none: loads
        bool exact = true;  // else the code alone
    } cases[] = {
        {"good", zws, {}},
        {"decoding past FileLength", movie.Build(Compression::Lzma, imageSize - 100), {}},
        {"a dictionary size of 4 GiB", WithLzmaProperties(zws, zws[12], 0xFFFFFFFFu), {}},
        // How far the data goes depends on the encoder: only the code is compared.
        {"truncated", Truncated(zws, 40), ReasonCode::StreamEndsEarly, false},
        {"a lying length", movie.Build(Compression::Lzma, imageSize + 1000),
         Reason::Numbers(ReasonCode::StreamEndsEarly, imageSize, imageSize + 1000)},
        {"a length beyond any LZMA data", movie.Build(Compression::Lzma, 0xFFFFFFF0u),
         Reason::Numbers(ReasonCode::CompressedDataTooShort, static_cast<int64_t>(zws.size() - 12), 4294967280ll)},
        {"properties LZMA cannot take", WithLzmaProperties(zws, 0xFF, 1 << 20), ReasonCode::BadLzmaProperties},
        {"ends inside the LZMA header", Bytes(zws.begin(), zws.begin() + 15), ReasonCode::LzmaHeaderCut},
        {"garbage data", [&] {
             Bytes bad = zws;
             // Starting at byte 17 leaves the properties valid, so the refusal has to come from
             // the data itself.
             for (size_t i = 17; i < bad.size(); ++i) bad[i] = static_cast<uint8_t>(i * 131);
             return bad;
         }(),
         ReasonCode::DamagedLzmaStream},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.File("movie.swf"), c.file);
        const Loaded swf = LoadFile(dir.File("movie.swf"), false);
        // One field gives both expectations: a case with a reason must be refused, and one without
        // must load.
        EXPECT_EQ(swf.ok, !c.reason);
        if (c.exact) {
            EXPECT_EQ(swf.refusal, c.reason);
        } else {
            EXPECT_EQ(swf.refusal.code, c.reason.code);
        }
        if (!c.reason) {
            ASSERT_FALSE(swf.image.empty());
            // The comparison ends at the loaded FileLength, because one good case declares 100
            // bytes less than the full image.
            EXPECT_TRUE(std::equal(image.begin() + 8, image.begin() + swf.header.fileLength, swf.image.begin() + 8));
        } else {
            EXPECT_TRUE(swf.image.empty());
        }
    }
}

// The add batch's probe of a ZWS movie decodes its header alone: it reads
// the start of the data only, so damage further on does not matter to it.
TEST(MovieLoader, ZwsProbeReadsTheHeaderAlone) {
    SwfWriter movie = SwfWriter().Version(11).FrameRate(0, 30).FrameCount(9);
    movie.Raw(NoiseTag(300000)).End();
    Bytes zws = movie.Build(Compression::Lzma);
    // Noise hardly compresses, so the file stays large. This makes sure that the damage from byte
    // 80000 on really hits compressed data.
    ASSERT_GT(zws.size(), 100000u);
    for (size_t i = 80000; i < zws.size(); ++i) zws[i] = 0;  // damage past the probe's reach
    TempDir dir;
    WriteFile(dir.File("movie.swf"), zws);
    CSwfFile swf;
    SwfHeaderInfo info;
    ASSERT_TRUE(swf.GetHeaderInfo(dir.File("movie.swf").c_str(), &info)) << swf.Refusal();
    EXPECT_EQ(info.version, 11);
    // The width was not set above; 550 is what the writer's default RECT gives.
    EXPECT_EQ(info.width, 550);
    EXPECT_EQ(info.frameRate, 30);
    EXPECT_EQ(info.frameCount, 9);
    // The full load fails on the same file, which proves that the damage is real and that the
    // probe passed because it never got that far.
    EXPECT_FALSE(LoadFile(dir.File("movie.swf"), false).ok);
}

TEST(MovieLoader, GetHeaderInfoNeedsPathAndRecord) {
    TempDir dir;
    const std::string path = dir.File("movie.swf");
    SwfWriter().End().Raw(Bytes(8, 0)).WriteTo(path);  // 28 bytes and more: probed whole
    CSwfFile swf;
    SwfHeaderInfo info;
    // A value no probe of this movie would give, so a failed call that wrote to the record would
    // be noticed.
    info.width = 77;
    EXPECT_FALSE(swf.GetHeaderInfo(nullptr, &info));
    // A missing record is refused even though the path is good.
    EXPECT_FALSE(swf.GetHeaderInfo(path.c_str(), nullptr));
    EXPECT_FALSE(swf.GetHeaderInfo(dir.File("missing.swf").c_str(), &info));
    EXPECT_EQ(info.width, 77);
    // The same object must still work after three failed calls.
    EXPECT_TRUE(swf.GetHeaderInfo(path.c_str(), &info));
    EXPECT_EQ(info.width, 550);
}

TEST(MovieLoader, FileIsClosedAfterEveryLoad) {
    TempDir dir;
    const Bytes good = SwfWriter().End().Build();
    const Bytes goodCompressed = SwfWriter().End().Build(true);
    // Two movies that load and three that are refused at different points, so early returns are
    // covered as well as the normal path.
    const Bytes files[] = {good, goodCompressed, Truncated(good, 1), Truncated(goodCompressed, 4),
                           WithSignature(good, "XWS")};
    const int before = OpenFileCount();
    for (const Bytes& file : files) {
        for (bool headerOnly : {false, true}) {
            const std::string path = dir.File("movie.swf");
            WriteFile(path, file);
            LoadFile(path, headerOnly);
            // The count is checked after each load, which ties a leaked descriptor to the file and
            // mode that caused it.
            EXPECT_EQ(OpenFileCount(), before);
            // Linux lets an open file be removed, so this does not detect a leak; the count above
            // does.
            EXPECT_TRUE(std::filesystem::remove(path));
        }
    }
}

TEST(MovieLoader, StemIsThePathWithoutTheNameExtension) {
    TempDir dir;
    // The dot in the directory's name is the trap: for takes.v2/intro, cutting at the last dot of
    // the whole path would leave takes.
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
        // Both sides carry the temporary directory, so the stem has to keep the full path and lose
        // no more than the last extension of the name.
        EXPECT_EQ(SoundStemOf(dir.File(c.name)), dir.File(c.stem));
    }
}

// A refused movie gives no image; after Reset the facade holds nothing of
// the movie it extracted last.
TEST(MovieLoader, ARefusedMovieGivesNothingAndResetForgetsTheLast) {
    TempDir dir;
    const std::string good = dir.File("good.swf");
    const std::string bad = dir.File("bad.swf");
    SwfWriter().FrameCount(9).Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, 0, false, false), 4, Bytes(4, 1))).End().WriteTo(good);
    // The last byte is missing, so the file is shorter than its own FileLength and is refused.
    WriteFile(bad, Truncated(SwfWriter().End().Build(), 1));
    EXPECT_FALSE(LoadFile(bad, false).ok);
    EXPECT_TRUE(LoadFile(bad, false).image.empty());

    CSwfFile swf;
    ASSERT_TRUE(swf.ExtractSounds(good, {}));
    EXPECT_EQ(swf.Produced().size(), 1u);
    EXPECT_FALSE(swf.ExtractSounds(bad, {}));
    // The sound of the good movie must not remain listed after a refusal, or a caller could take
    // it for the bad movie's.
    EXPECT_TRUE(swf.Produced().empty());
    EXPECT_TRUE(swf.Refusal());
    swf.Reset();
    // The refusal outlives the failed call, so that it can be read afterwards, and Reset clears
    // it.
    EXPECT_FALSE(swf.Refusal());
    EXPECT_TRUE(swf.Result().embeddedMovies.empty());
}

}  // namespace
