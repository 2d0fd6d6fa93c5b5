// Movies and their sounds as the units of a batch: whatever worker takes
// which movie or which sound's encoding (to MP3, to FLAC), the results
// (files, names, numbers, the order of every list, the reasons) are those of
// one worker, through failures in the middle of a movie: a full disk, a name
// that something takes meanwhile, memory that runs out in an encoding.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/BatchRunner.h"
#include "files/Threads.h"
#include "support/AdpcmEncoder.h"
#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/Reasons.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"
#include "swf/MovieUnits.h"

namespace {

using testsupport::Bytes;
using testsupport::SwfWriter;
using testsupport::TempDir;

// A work whose parts the test watches: act(unit, part) runs before each
// part the unit splits off (part: its place among them), on whichever worker
// takes it.
class CWatchedWork final : public IBatchWork {
public:
    CWatchedWork(IBatchWork& inner, size_t unit, const std::function<void(size_t, size_t)>& act)
        : inner_(inner), unit_(unit), act_(act) {}
    size_t Worker() const override { return inner_.Worker(); }
    void AddPart(uint64_t size, std::function<void(IBatchWork&)> part) override {
        inner_.AddPart(size, [unit = unit_, n = parts_++, act = act_, part = std::move(part)](IBatchWork& work) {
            act(unit, n);
            part(work);
        });
    }
    bool RunAgainWithFewer(int error) override { return inner_.RunAgainWithFewer(error); }

private:
    IBatchWork& inner_;
    const size_t unit_;
    const std::function<void(size_t, size_t)>& act_;
    size_t parts_ = 0;
};

// What a batch gave: a line for every record of every movie's result, in
// order, with the paths relative to the folder; and the files there.
struct Outcome {
    std::vector<std::string> lines;
    std::map<std::string, Bytes> files;
};

std::string Relative(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size() + 1, folder + "/") == 0 ? path.substr(folder.size() + 1) : path;
}

std::vector<std::string> LinesOf(const MovieResult& result, const std::string& folder) {
    std::vector<std::string> lines;
    if (result.Refused()) lines.push_back("refused " + testsupport::ReasonLine(result.refusal));
    for (const SoundFileInfo& r : result.produced) {
        lines.push_back("sound " + Relative(r.path, folder) + " " + std::to_string(r.isMp3) + " " +
                        std::to_string(r.channels) + " " + std::to_string(r.bitsPerSample) + " " +
                        std::to_string(r.sampleRate) + " " + std::to_string(r.sampleCount));
    }
    for (const UnwrittenSound& u : result.unwritten) {
        lines.push_back("unwritten " + Relative(u.path, folder) + " " + std::to_string(static_cast<int>(u.kind)) + " " +
                        u.convertedName + " " + testsupport::ReasonLine(u.reason));
    }
    return lines;
}

// What a movie's WAV files become.
struct Conversion {
    const char* name;
    bool flac;
    const char* extension;  // of the files they become
    ReasonCode nameTaken;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

struct Batch {
    bool flac = false;  // the WAV files become FLAC files, not MP3 files
    std::vector<std::string> movies;
    std::string out;  // the output folder
    size_t workers = 1;
    // Before each part of a movie's (its encodings, in the order of its WAV
    // files), given the run's output folder.
    std::function<void(const std::string& out, size_t movie, size_t part)> beforePart =
        [](const std::string&, size_t, size_t) {};
};

Outcome RunMovies(const Batch& run) {
    ExtractOptions options;
    options.toMp3 = !run.flac;
    options.flac = run.flac;
    options.outputFolder = run.out;
    CMovieUnits units(run.movies, options, run.workers);
    BatchJob job;
    units.Prepare(job);
    const auto walk = job.work;
    const std::function<void(size_t, size_t)> act = [&run](size_t unit, size_t part) {
        run.beforePart(run.out, unit, part);
    };
    job.work = [&](size_t unit, IBatchWork& work) {
        CWatchedWork watched(work, unit, act);
        walk(unit, watched);
    };
    job.callerMayWork = true;
    Outcome outcome;
    job.done = [&](size_t i, UnitEnd end) {
        outcome.lines.push_back("movie " + std::to_string(i));
        for (const std::string& line : LinesOf(units.Take(i, end), run.out)) outcome.lines.push_back(line);
    };
    CBatchRunner runner(kWorkerStackBytes);
    EXPECT_EQ(runner.Run(job), run.movies.size());
    for (const auto& entry : std::filesystem::directory_iterator(run.out))
        outcome.files[entry.path().filename()] = testsupport::ReadFile(entry.path());
    return outcome;
}

uint8_t Flags(uint8_t format, uint8_t rate, bool is16Bit, bool stereo) {
    return testsupport::SoundFlags(format, rate, is16Bit, stereo);
}

// Sounds of frames 16-bit mono 22050 Hz samples each, a tone of its own.
SwfWriter ManySounds(const std::vector<uint32_t>& frames) {
    SwfWriter movie;
    uint16_t id = 1;
    for (const uint32_t n : frames) {
        movie.Tag(testsupport::kTagDefineSound,
                  testsupport::DefineSoundBody(id, Flags(testsupport::kFormatRaw, testsupport::kRate22k, true, false), n,
                                               testsupport::SinePcm16(n, 1, 22050, 150.0 + 40 * id)));
        ++id;
    }
    return movie;
}

class MovieUnitsTest : public testing::TestWithParam<Conversion> {
protected:
    // Runs the movies with one worker and with eight, each into a folder
    // of its own, and expects the same of both; the one worker's outcome.
    Outcome SameFromOneAndEight(const std::vector<std::string>& movies, const Batch& settings = {}) {
        Batch one = settings;
        one.flac = GetParam().flac;
        one.movies = movies;
        one.out = dir.File("one");
        one.workers = 1;
        Batch eight = one;
        eight.out = dir.File("eight");
        eight.workers = 8;
        mkdir(one.out.c_str(), 0755);
        mkdir(eight.out.c_str(), 0755);
        const Outcome byOne = RunMovies(one);
        const Outcome byEight = RunMovies(eight);
        EXPECT_EQ(byEight.lines, byOne.lines);
        EXPECT_TRUE(byEight.files == byOne.files);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : byEight.files) names.push_back(name);
        std::vector<std::string> expectedNames;
        for (const auto& [name, bytes] : byOne.files) expectedNames.push_back(name);
        EXPECT_EQ(names, expectedNames);
        return byOne;
    }

    std::string Movie(const std::string& name, const SwfWriter& movie) {
        const std::string path = dir.File(name);
        movie.WriteTo(path);
        return path;
    }

    // name with the extension of what WAV files become.
    static std::string Converted(const std::string& name) { return name + GetParam().extension; }

    static size_t Count(const Outcome& outcome, const std::string& start) {
        return static_cast<size_t>(std::count_if(outcome.lines.begin(), outcome.lines.end(), [&](const std::string& line) {
            return line.compare(0, start.size(), start) == 0;
        }));
    }

    TempDir dir;
};

// Movies with many sounds (PCM, ADPCM and an MP3 sound passed through), two
// movies of one name from two folders into one output folder (the second
// numbered on after the first), a movie that is no movie.
TEST_P(MovieUnitsTest, ManySoundsAndMoviesOfOneNameGiveTheResultOfOneWorker) {
    SwfWriter many = ManySounds({3000, 9000, 1200, 15000, 600, 7000, 11000, 2500, 4000, 13000, 800, 5000});
    std::vector<int16_t> tone(6000);
    for (size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<int16_t>((k * 131) % 16000 - 8000);
    many.Tag(testsupport::kTagDefineSound,
             testsupport::DefineSoundBody(40, Flags(testsupport::kFormatAdpcm, testsupport::kRate22k, true, false), 6000,
                                          testsupport::EncodeAdpcm(tone, 1, 4)))
        .Tag(testsupport::kTagDefineSound,
             testsupport::DefineMp3SoundBody(41, Flags(testsupport::kFormatMp3, testsupport::kRate44k, true, true), 1152,
                                             0, Bytes(400, 0x55)))
        .End();
    ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("b").c_str(), 0755), 0);
    testsupport::WriteFile(dir.File("bad.swf"), Bytes(40, 'x'));
    const std::vector<std::string> movies = {
        Movie("many.swf", many),
        Movie("a/same.swf", ManySounds({4000, 500, 8000}).End()),
        dir.File("bad.swf"),
        Movie("b/same.swf", ManySounds({300, 6000}).End()),
        Movie("other.swf", ManySounds({20000, 100}).End()),
    };
    const Outcome outcome = SameFromOneAndEight(movies);
    EXPECT_EQ(Count(outcome, "sound "), 21u);
    EXPECT_EQ(Count(outcome, "refused "), 1u);
    EXPECT_EQ(outcome.files.count(Converted("same_005")), 1u);  // b/same.swf numbered on after a/same.swf
    EXPECT_EQ(outcome.files.count(Converted("many_013")), 1u);
    EXPECT_EQ(outcome.files.count("many_014.mp3"), 1u);  // the MP3 sound, as it was
    for (const auto& [name, bytes] : outcome.files)
        EXPECT_TRUE(name == "many_014.mp3" || name.substr(name.find('.')) == GetParam().extension) << name;
}

// A full disk (a limit on the size of a file): a sound too large for it is
// not written, one whose MP3 or FLAC file would be larger than its WAV file
// (a very short one; noise, for FLAC) stays WAV and is reported, the others
// are converted; the failures sit in the middle of the movies' sounds.
TEST_P(MovieUnitsTest, AFullDiskInTheMiddleGivesTheResultOfOneWorker) {
    // 500 frames of 8-bit stereo 44.1 kHz: a WAV file of 1044 bytes, whose
    // MP3 file takes more; 200 frames of 8-bit mono 5512 Hz: 244 bytes, and
    // an MP3 file that fits too.
    const auto tiny = [](SwfWriter& movie, uint16_t id, bool stereo) {
        const uint32_t frames = stereo ? 500 : 200;
        Bytes samples(frames * (stereo ? 2 : 1));
        for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint8_t>(128 + 60 * ((k / 7) % 2 ? 1 : -1));
        movie.Tag(testsupport::kTagDefineSound,
                  testsupport::DefineSoundBody(id, Flags(testsupport::kFormatRaw, stereo ? testsupport::kRate44k : testsupport::kRate5k,
                                                         false, stereo),
                                               frames, samples));
    };
    // 1040 frames of 8-bit noise at 5512 Hz: a WAV file of 1084 bytes, whose
    // FLAC file takes more (its MP3 file fits).
    const auto noise = [](SwfWriter& movie, uint16_t id) {
        Bytes samples(1040);
        uint32_t state = id;
        for (uint8_t& sample : samples) sample = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
        movie.Tag(testsupport::kTagDefineSound,
                  testsupport::DefineSoundBody(id, Flags(testsupport::kFormatRaw, testsupport::kRate5k, false, false),
                                               1040, samples));
    };
    SwfWriter first;
    tiny(first, 1, false);
    tiny(first, 2, true);
    first.Tag(testsupport::kTagDefineSound,
              testsupport::DefineSoundBody(3, Flags(testsupport::kFormatRaw, testsupport::kRate22k, true, false), 5000,
                                           testsupport::SinePcm16(5000, 1, 22050)));
    tiny(first, 4, false);
    tiny(first, 5, true);
    tiny(first, 6, false);
    noise(first, 7);
    first.End();
    SwfWriter second;
    tiny(second, 1, true);
    tiny(second, 2, false);
    tiny(second, 3, false);
    second.End();
    const std::vector<std::string> movies = {Movie("first.swf", first), Movie("second.swf", second)};

    testsupport::FileSizeLimit limit(1100);
    ASSERT_TRUE(limit.Holds());
    const Outcome outcome = SameFromOneAndEight(movies);
    const std::string tooLarge = testsupport::ReasonLine(testsupport::CannotWrite(EFBIG));
    EXPECT_EQ(Count(outcome, "unwritten first_003.wav 0  " + tooLarge), 1u) << testing::PrintToString(outcome.lines);
    // Kept as WAV: the noise when it is to be FLAC, the short stereo sounds when MP3.
    const std::string kept = GetParam().flac ? "first_007" : "first_002";
    EXPECT_EQ(Count(outcome, "unwritten " + kept + ".wav 2 " + Converted(kept) + " " + tooLarge), 1u);
    EXPECT_EQ(Count(outcome, "unwritten "), GetParam().flac ? 2u : 4u);  // one not written, the others kept as WAV
    EXPECT_EQ(outcome.files.count(kept + ".wav"), 1u);
    EXPECT_EQ(outcome.files.count(Converted("first_004")), 1u);
    EXPECT_EQ(outcome.files.count(Converted("first_007")), GetParam().flac ? 0u : 1u);
}

// Something takes the MP3 (or FLAC) name of a movie's fifth WAV file just
// before its encoding (another program): that sound stays WAV and is
// reported, the others are converted.
TEST_P(MovieUnitsTest, ANameTakenMeanwhileGivesTheResultOfOneWorker) {
    const std::vector<std::string> movies = {
        Movie("first.swf", ManySounds({2000, 4000, 6000, 1000, 3000, 5000, 7000}).End()),
        Movie("second.swf", ManySounds({3000, 1000}).End()),
    };
    Batch settings;
    settings.beforePart = [](const std::string& out, size_t movie, size_t part) {
        if (movie == 0 && part == 4) testsupport::WriteFile(out + "/" + Converted("first_005"), Bytes{'m', 'i', 'n', 'e'});
    };
    const Outcome outcome = SameFromOneAndEight(movies, settings);
    EXPECT_EQ(Count(outcome, "unwritten first_005.wav 2 " + Converted("first_005") + " " +
                                 testsupport::ReasonLine(Reason(GetParam().nameTaken))),
              1u)
        << testing::PrintToString(outcome.lines);
    EXPECT_EQ(outcome.files.at(Converted("first_005")), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(outcome.files.count("first_005.wav"), 1u);
    EXPECT_EQ(Count(outcome, "sound "), 9u);
}

// Memory that runs out in the encoding of one of a movie's sounds: the movie
// is refused for want of memory and none of its files stays, the files its
// other encodings made included (on other workers, or before it); the other
// movies are whole.
TEST_P(MovieUnitsTest, MemoryRunningOutInAnEncodingFailsItsMovieAndLeavesNothingOfIt) {
    const std::vector<std::string> movies = {
        Movie("first.swf", ManySounds({2000, 4000}).End()),
        Movie("second.swf", ManySounds({2000, 4000, 6000, 1000, 3000, 5000}).End()),
        Movie("third.swf", ManySounds({3000}).End()),
    };
    Batch settings;
    settings.beforePart = [](const std::string&, size_t movie, size_t part) {
        if (movie == 1 && part == 3) throw std::bad_alloc();
    };
    const Outcome outcome = SameFromOneAndEight(movies, settings);
    EXPECT_EQ(Count(outcome, "refused " + testsupport::ReasonLine(Reason(ReasonCode::OutOfMemory))), 1u);
    for (const auto& [name, bytes] : outcome.files) EXPECT_NE(name.substr(0, 7), "second_") << name;
    EXPECT_EQ(outcome.files.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Conversions, MovieUnitsTest,
                         testing::Values(Conversion{"Mp3", false, ".mp3", ReasonCode::Mp3NameTaken},
                                         Conversion{"Flac", true, ".flac", ReasonCode::FlacNameTaken}),
                         [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

}  // namespace
