// Movies inside movies: DefineBinaryData tags whose data is a movie. With
// the embedded option their sounds follow the movie's own, numbered on, each
// movie read as if it were a file of its own; the bounds end a movie that
// nests without end or claims gigabytes; data that only looks like a movie
// is passed over.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "support/ExtractFixture.h"
#include "support/Sanitizers.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

const uint8_t kPcm8 = SoundFlags(kFormatRaw, kRate11k, false, false);
const uint8_t kMp3 = SoundFlags(kFormatMp3, kRate44k, true, true);

Bytes EventSound(uint16_t id, const Bytes& samples) {
    return EncodeTag(kTagDefineSound, DefineSoundBody(id, kPcm8, static_cast<uint32_t>(samples.size()), samples));
}

Bytes WithText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes BinaryData(uint16_t id, const Bytes& data) { return EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(id, data)); }

// A movie of one sound, with a second movie's file inside when given.
SwfWriter SoundMovie(uint16_t id, const Bytes& samples, const Bytes& inside = {}, uint16_t binaryId = 1) {
    SwfWriter movie;
    movie.Raw(EventSound(id, samples));
    if (!inside.empty()) movie.Raw(BinaryData(binaryId, inside));
    return movie.End();
}

// The CWS file of movie whose compressed stream goes on with mebibytes MiB
// of zeros after the movie's own body, its header claiming fileLength.
Bytes CwsWithZeros(const SwfWriter& movie, uint32_t mebibytes, uint32_t fileLength) {
    const Bytes image = movie.Image();
    Bytes file = {'C', 'W', 'S', image[3]};
    PutU32(file, fileLength);
    Append(file, ZlibCompressWithZeros(Bytes(image.begin() + 8, image.end()), mebibytes));
    return file;
}

// A record as far as it says where its sound comes from.
struct Origin {
    std::string name;  // the file's name
    std::vector<uint16_t> embeddedIn;
    bool isStream;
    uint16_t characterId;
    uint16_t timeline;

    bool operator==(const Origin&) const = default;
};

void PrintTo(const Origin& o, std::ostream* os) {
    *os << o.name << " in [";
    for (uint16_t id : o.embeddedIn) *os << id << ' ';
    *os << "] " << (o.isStream ? "stream" : "event") << ' ' << o.characterId << " timeline " << o.timeline;
}

std::vector<Origin> Origins(const CSwfFile& swf) {
    std::vector<Origin> origins;
    for (const SoundFileInfo& record : swf.Produced()) {
        const std::string name = record.path.substr(record.path.rfind('/') + 1);
        origins.push_back({name, record.origin.embeddedIn, record.origin.isStream, record.origin.characterId,
                           record.origin.timeline});
    }
    return origins;
}

std::vector<uint16_t> EmbeddedIds(const CSwfFile& swf) {
    std::vector<uint16_t> ids;
    for (const BinaryMovie& movie : swf.Result().embeddedMovies) ids.push_back(movie.id);
    return ids;
}

using EmbeddedTest = ExtractTest;

// FWS in CWS in ZWS, two levels deep, a stream in a sprite of the innermost:
// the outer movie's sounds first, then each embedded movie's own sounds and
// then those of the movies it holds, numbered on. Without the option only the
// outer movie's sounds are written, and its embedded movie is listed.
TEST_F(EmbeddedTest, NestedMoviesFollowTheOuterMovieNumberedOn) {
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm8, 20));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(20, 40)));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(20, 41)));
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter inner;
    inner.Raw(EventSound(3, Pattern(16, 30))).Tag(kTagDefineSprite, DefineSpriteBody(7, 2, sprite)).End();
    SwfWriter middle;
    middle.Tag(kTagDefineSound, DefineMp3SoundBody(2, kMp3, 1152, 0, Pattern(30, 20)))
        .Raw(BinaryData(9, inner.Build(Compression::None)))
        .Raw(EventSound(4, Pattern(12, 21)))
        .End();
    SwfWriter outer;
    outer.Raw(EventSound(1, Pattern(10, 10)))
        .Raw(BinaryData(5, middle.Build(Compression::Zlib)))
        .Raw(EventSound(6, Pattern(14, 11)))
        .End();
    outer.WriteTo(moviePath, Compression::Lzma);

    ASSERT_TRUE(swf.ExtractSounds(moviePath, {}));
    EXPECT_EQ(Origins(swf), (std::vector<Origin>{{"intro_001.wav", {}, false, 1, 0}, {"intro_002.wav", {}, false, 6, 0}}));
    EXPECT_EQ(EmbeddedIds(swf), std::vector<uint16_t>{5});
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_002.wav"}));
    for (const std::string& name : Outputs()) std::remove(dir.File(name).c_str());

    ASSERT_TRUE(swf.ExtractSounds(moviePath, {.embedded = true}));
    EXPECT_EQ(Origins(swf), (std::vector<Origin>{{"intro_001.wav", {}, false, 1, 0},
                                                 {"intro_002.wav", {}, false, 6, 0},
                                                 {"intro_003.mp3", {5}, false, 2, 0},
                                                 {"intro_004.wav", {5}, false, 4, 0},
                                                 {"intro_005.wav", {5, 9}, false, 3, 0},
                                                 {"intro_006.wav", {5, 9}, true, 0, 7}}));
    EXPECT_EQ(EmbeddedIds(swf), std::vector<uint16_t>{5});
    EXPECT_TRUE(swf.Result().embeddedReports.empty());
    EXPECT_TRUE(swf.Result().unwritten.empty());
    Bytes stream = Pattern(20, 40);
    Append(stream, Pattern(20, 41));
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), Pattern(10, 10));
    EXPECT_EQ(WavSamples(ReadFile(Out(2, ".wav"))), Pattern(14, 11));
    EXPECT_EQ(ReadFile(Out(3, ".mp3")), Pattern(30, 20));
    EXPECT_EQ(WavSamples(ReadFile(Out(4, ".wav"))), Pattern(12, 21));
    EXPECT_EQ(WavSamples(ReadFile(Out(5, ".wav"))), Pattern(16, 30));
    EXPECT_EQ(WavSamples(ReadFile(Out(6, ".wav"))), stream);
    EXPECT_EQ(swf.Produced()[5].sampleCount, 40u);
    EXPECT_EQ(Outputs().size(), 6u);
}

// Each embedded movie gives, file for file and byte for byte, what
// extracting it carved out to a file of its own gives, with the same
// options; only the numbers of the names go on from the outer movie's.
struct CarveCase {
    const char* name;
    bool convert;
    bool lenient;
    bool cutShort;  // the embedded movie's compressed stream ends early
};

void PrintTo(const CarveCase& c, std::ostream* os) { *os << c.name; }

class CarvedOut : public ExtractTest, public testing::WithParamInterface<CarveCase> {};

TEST_P(CarvedOut, GivesTheFilesOfTheMovieAlone) {
    const CarveCase& c = GetParam();
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate22k, true, false), 500));
    for (int i = 0; i < 3; ++i) Append(sprite, EncodeTag(kTagSoundStreamBlock, SinePcm16(500, 1, 22050, 300.0 + i * 100)));
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter inner;
    inner.Tag(kTagDefineSprite, DefineSpriteBody(4, 3, sprite))
        .Tag(kTagDefineSound, DefineSoundBody(8, SoundFlags(kFormatRaw, kRate44k, true, true), 700,
                                              SinePcm16(700, 2, 44100, 523.0)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(9, kMp3, 1152, 0, Pattern(200, 3)))
        .End();
    SwfWriter middle;
    middle.Tag(kTagDefineSound, DefineSoundBody(2, SoundFlags(kFormatRaw, kRate11k, true, false), 900,
                                                 SinePcm16(900, 1, 11025, 440.0)))
        .Raw(BinaryData(3, inner.Build(Compression::Lzma)))
        .Tag(kTagProtect, Pattern(3000, 9))  // what a cut stream loses
        .End();
    Bytes middleFile = middle.Build(Compression::Zlib);
    if (c.cutShort) middleFile.resize(middleFile.size() - 100);
    SwfWriter outer;
    outer.Raw(EventSound(1, Pattern(50, 1))).Raw(BinaryData(5, middleFile)).End();
    outer.WriteTo(moviePath);

    const ExtractOptions asked{.toMp3 = c.convert, .embedded = true, .lenient = c.lenient};
    ASSERT_TRUE(swf.ExtractSounds(moviePath, asked));
    WriteFile(dir.File("alone.swf"), middleFile);
    CSwfFile alone;
    ASSERT_TRUE(alone.ExtractSounds(dir.File("alone.swf"), asked));

    ASSERT_EQ(alone.Produced().size(), 4u);
    ASSERT_EQ(swf.Produced().size(), 1 + alone.Produced().size());
    for (size_t i = 0; i < alone.Produced().size(); ++i) {
        const SoundFileInfo& expected = alone.Produced()[i];
        const SoundFileInfo& got = swf.Produced()[i + 1];
        SCOPED_TRACE(got.path);
        EXPECT_EQ(ReadFile(got.path), ReadFile(expected.path));
        EXPECT_EQ(got.path.substr(got.path.size() - 4), expected.path.substr(expected.path.size() - 4));
        EXPECT_EQ(got.channels, expected.channels);
        EXPECT_EQ(got.bitsPerSample, expected.bitsPerSample);
        EXPECT_EQ(got.sampleRate, expected.sampleRate);
        EXPECT_EQ(got.sampleCount, expected.sampleCount);
        EXPECT_EQ(got.origin.characterId, expected.origin.characterId);
        EXPECT_EQ(got.origin.timeline, expected.origin.timeline);
        std::vector<uint16_t> within = {5};
        within.insert(within.end(), expected.origin.embeddedIn.begin(), expected.origin.embeddedIn.end());
        EXPECT_EQ(got.origin.embeddedIn, within);
    }
    EXPECT_EQ(swf.Produced()[1].path, Out(2, c.convert ? ".mp3" : ".wav"));
    if (c.cutShort) {
        ASSERT_EQ(swf.Result().embeddedReports.size(), 1u);
        EXPECT_EQ(swf.Result().embeddedReports[0].embeddedIn, std::vector<uint16_t>{5});
        EXPECT_EQ(swf.Result().embeddedReports[0].reason, alone.Result().note);
        EXPECT_FALSE(swf.Result().embeddedReports[0].refused);
        EXPECT_TRUE(alone.Result().note);
    } else {
        EXPECT_TRUE(swf.Result().embeddedReports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CarvedOut,
                         testing::Values(CarveCase{"AsWav", false, false, false}, CarveCase{"ToMp3", true, false, false},
                                         CarveCase{"CutShortReadLeniently", false, true, true}),
                         [](const testing::TestParamInfo<CarveCase>& info) { return std::string(info.param.name); });

// Bytes that begin like a movie but are none (no header the probe of a movie
// file accepts) are passed over: no movie, no report, no note.
TEST_F(EmbeddedTest, LookAlikesArePassedOver) {
    Bytes badZlib = {'C', 'W', 'S', 10};
    PutU32(badZlib, 500);
    PutText(badZlib, "CWS is the signature of compressed Flash movies");
    Bytes badLzma = SwfWriter().End().Build(Compression::Lzma);
    badLzma[12] = 0xFF;  // the properties byte: lc, lp and pb beyond their ranges
    Bytes damagedStart = SoundMovie(1, Pattern(300)).Build(Compression::Zlib);
    for (size_t i = 12; i < damagedStart.size(); ++i) damagedStart[i] ^= 0x5A;
    Bytes smallLength = SwfWriter().End().Image();
    smallLength[4] = 20;
    const Bytes looksAlike[] = {
        {'F', 'W', 'S'},
        {'F', 'W', 'S', 6, 30, 0, 0},
        smallLength,
        SwfWriter().Rect(-(1 << 30), (1 << 30) - 1, 0, 20, 31).End().Image(),  // a header past the 28 bytes of a probe
        SwfWriter().End().Image(21),  // a movie file of 21 bytes is too short for a probe
        badZlib,
        damagedStart,  // no header comes out of its stream
        badLzma,
        WithText("fws lower case letters are no signature at all"),
        WithText("GIF89a"),
    };
    SwfWriter outer;
    outer.Raw(EventSound(1, Pattern(10)));
    uint16_t id = 10;
    for (const Bytes& data : looksAlike) outer.Raw(BinaryData(id++, data));
    outer.Raw(EventSound(2, Pattern(12))).End();
    options.embedded = true;
    ASSERT_TRUE(Extract(outer));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(1, ".wav"), Out(2, ".wav")}));
    EXPECT_TRUE(swf.Result().embeddedMovies.empty());
    EXPECT_TRUE(swf.Result().embeddedReports.empty());
    EXPECT_TRUE(swf.Result().unwritten.empty());
}

// A movie by its header that cannot be read is reported, as its file would
// be refused, naming the binary data; the outer movie's sounds before and
// after it and the next embedded movie's are still written.
TEST_F(EmbeddedTest, DamagedMoviesAreReportedAsTheirFilesWouldBeRefused) {
    const SwfWriter sound = SoundMovie(1, Pattern(300, 7));
    Bytes cutStream = sound.Build(Compression::Zlib);
    cutStream.resize(cutStream.size() - 40);
    Bytes badDeflate = sound.Build(Compression::Zlib);
    for (size_t i = badDeflate.size() / 2; i < badDeflate.size(); ++i) badDeflate[i] ^= 0x5A;
    Bytes cutFws = sound.Build(Compression::None);
    cutFws.resize(cutFws.size() - 30);
    const struct {
        const char* name;
        Bytes data;
        bool lenientReads;  // --lenient reads it as far as it goes
    } cases[] = {
        {"compressed stream cut short", cutStream, true},
        {"damaged deflate data", badDeflate, false},
        {"uncompressed movie cut short", cutFws, true},
        {"CWS claiming 2 GiB", sound.Build(Compression::Zlib, 0x80000000u), true},
        {"ZWS claiming 2 GiB", sound.Build(Compression::Lzma, 0x80000000u), true},
    };
    for (const auto& c : cases) {
        for (const bool lenient : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lenient ? ", lenient" : ""));
            TempDir folder;
            WriteFile(folder.File("alone.swf"), c.data);
            CSwfFile alone;
            const bool aloneRead = alone.ExtractSounds(folder.File("alone.swf"), {.lenient = lenient});
            EXPECT_EQ(aloneRead, lenient && c.lenientReads);

            SwfWriter outer;
            outer.Raw(EventSound(1, Pattern(10)))
                .Raw(BinaryData(5, c.data))
                .Raw(EventSound(2, Pattern(12)))
                .Raw(BinaryData(6, SoundMovie(3, Pattern(14)).Build(Compression::None)))
                .End();
            outer.WriteTo(folder.File("game.swf"));
            CSwfFile swf;
            ASSERT_TRUE(swf.ExtractSounds(folder.File("game.swf"), {.embedded = true, .lenient = lenient}));
            EXPECT_EQ(EmbeddedIds(swf), (std::vector<uint16_t>{5, 6}));
            ASSERT_EQ(swf.Result().embeddedReports.size(), 1u);
            const EmbeddedMovieReport& report = swf.Result().embeddedReports[0];
            EXPECT_EQ(report.embeddedIn, std::vector<uint16_t>{5});
            EXPECT_EQ(report.refused, !aloneRead);
            EXPECT_EQ(report.reason, aloneRead ? alone.Result().note : alone.Refusal());
            std::vector<std::string> names;
            for (const SoundFileInfo& record : swf.Produced()) names.push_back(record.path.substr(folder.Path().size() + 1));
            std::vector<std::string> expected = {"game_001.wav", "game_002.wav"};
            for (size_t i = 0; i < alone.Produced().size(); ++i) expected.push_back("game_00" + std::to_string(3 + i) + ".wav");
            expected.push_back("game_00" + std::to_string(3 + alone.Produced().size()) + ".wav");
            EXPECT_EQ(names, expected);
            EXPECT_EQ(WavSamples(ReadFile(swf.Produced().back().path)), Pattern(14));
        }
    }
}

// DefineBinaryData is a definition tag of the main timeline: one inside a
// sprite is not a movie of the movie.
TEST_F(EmbeddedTest, BinaryDataInsideASpriteIsNotSearched) {
    Bytes sprite = BinaryData(5, SoundMovie(2, Pattern(10)).Build(Compression::None));
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter outer;
    outer.Raw(EventSound(1, Pattern(12))).Tag(kTagDefineSprite, DefineSpriteBody(3, 1, sprite)).End();
    options.embedded = true;
    ASSERT_TRUE(Extract(outer));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_TRUE(swf.Result().embeddedMovies.empty());
}

// A movie holding a movie that holds a movie ... forty deep: the movies down
// to the depth bound give their sounds, the next one is reported, and
// nothing below it is read.
TEST_F(EmbeddedTest, SelfNestingEndsAtTheDepthBound) {
    for (const Compression compression : {Compression::Zlib, Compression::None}) {
        SCOPED_TRACE(compression == Compression::Zlib ? "CWS" : "FWS");
        Bytes movie = SoundMovie(1, Pattern(8, 0)).Build(compression);
        for (uint8_t level = 1; level <= 40; ++level) movie = SoundMovie(1, Pattern(8, level), movie).Build(compression);
        CSwfFile swf;
        testsupport::WriteFile(moviePath, movie);
        ASSERT_TRUE(swf.ExtractSounds(moviePath, {.embedded = true}));
        ASSERT_EQ(swf.Produced().size(), static_cast<size_t>(kMaxEmbeddingDepth + 1));
        for (size_t depth = 0; depth < swf.Produced().size(); ++depth) {
            const SoundFileInfo& record = swf.Produced()[depth];
            EXPECT_EQ(record.origin.embeddedIn, std::vector<uint16_t>(depth, 1));
            EXPECT_EQ(WavSamples(ReadFile(record.path)), Pattern(8, static_cast<uint8_t>(40 - depth)));
        }
        ASSERT_EQ(swf.Result().embeddedReports.size(), 1u);
        EXPECT_EQ(swf.Result().embeddedReports[0].embeddedIn, std::vector<uint16_t>(kMaxEmbeddingDepth + 1, 1));
        EXPECT_EQ(swf.Result().embeddedReports[0].reason, Reason::Numbers(ReasonCode::EmbeddedTooDeep, 16));
        EXPECT_TRUE(swf.Result().embeddedReports[0].refused);
        for (const SoundFileInfo& record : swf.Produced()) std::remove(record.path.c_str());
    }
}

// The embedded movies of one movie share one budget of uncompressed bytes,
// compressed or not (a movie read where it lies gives as much to walk): one
// that would pass what is left is reported.
TEST_F(EmbeddedTest, EveryEmbeddedMovieCountsAgainstTheBudget) {
    const Bytes first = SoundMovie(2, Pattern(1500, 1)).Build(Compression::Zlib);
    const Bytes second = SoundMovie(3, Pattern(1500, 2)).Build(Compression::Lzma);
    const Bytes third = SoundMovie(4, Pattern(1500, 3)).Build(Compression::None);
    const Bytes small = SoundMovie(8, Pattern(100, 4)).Build(Compression::None);
    SwfWriter outer;
    outer.Raw(BinaryData(5, first)).Raw(BinaryData(6, second)).Raw(BinaryData(7, third)).Raw(BinaryData(9, small)).End();
    options.embedded = true;
    limits.embeddedBytes = 2000;
    ASSERT_TRUE(Extract(outer));
    const uint32_t image = GetU32(first, 4);
    ASSERT_EQ(Origins(swf), (std::vector<Origin>{{"intro_001.wav", {5}, false, 2, 0}, {"intro_002.wav", {9}, false, 8, 0}}));
    ASSERT_EQ(swf.Result().embeddedReports.size(), 2u);
    EXPECT_EQ(swf.Result().embeddedReports[0].embeddedIn, std::vector<uint16_t>{6});
    EXPECT_EQ(swf.Result().embeddedReports[0].reason, Reason::Numbers(ReasonCode::OverEmbeddedBudget, image, 2000 - image, 2000));
    EXPECT_EQ(swf.Result().embeddedReports[1].embeddedIn, std::vector<uint16_t>{7});
    EXPECT_EQ(swf.Result().embeddedReports[1].reason,
              Reason::Numbers(ReasonCode::OverEmbeddedBudget, third.size(), 2000 - image, 2000));
}

// A zlib bomb that really inflates to 2 GiB ends with the budget's reason
// before anything is allocated for it; one the budget would take but the
// memory cannot (under an address-space limit) is refused for want of
// memory. Either way the outer movie's sounds and the next embedded movie's
// are written.
TEST_F(EmbeddedTest, ZlibBombsEndWithAReasonWithinTheMemory) {
    const SwfWriter bombMovie = SoundMovie(9, Pattern(10));
    const struct {
        const char* name;
        Bytes bomb;
        Reason reason;
        bool needsTheMemoryLimit;
    } cases[] = {
        {"2 GiB", CwsWithZeros(bombMovie, 2048, 0x80000000u),
         Reason::Numbers(ReasonCode::OverEmbeddedBudget, 2147483648ll, 536870912, 536870912), false},
        {"400 MiB, 128 MiB of memory", CwsWithZeros(bombMovie, 400, 400u << 20),
         Reason::Numbers(ReasonCode::NoMemoryForImage, 419430400), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsTheMemoryLimit && kUnderAddressSanitizer) continue;  // RLIMIT_AS does not bind it there
        SwfWriter outer;
        outer.Raw(EventSound(1, Pattern(10, 1)))
            .Raw(BinaryData(5, c.bomb))
            .Raw(EventSound(2, Pattern(10, 2)))
            .Raw(BinaryData(6, SoundMovie(3, Pattern(10, 3)).Build(Compression::Zlib)))
            .End();
        outer.WriteTo(moviePath);
        EXPECT_EQ(ExtractWithMemoryLimit(moviePath, 128 << 20),
                  (std::vector<std::string>{"P" + Out(1, ".wav"), "P" + Out(2, ".wav"), "P" + Out(3, ".wav"),
                                            "R" + testsupport::ReasonLine(c.reason)}));
        for (const std::string& name : Outputs()) std::remove(dir.File(name).c_str());
    }
}

}  // namespace
}  // namespace extracttest
