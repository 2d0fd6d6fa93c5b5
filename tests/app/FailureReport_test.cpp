// The warnings that name files with their reasons: a reason shared by many
// files is given once with the files under it, and the lost sounds of a batch
// are told by what happened to them ("not saved" only of sounds not written,
// "not saved in full" only of sounds cut short).
#include <gtest/gtest.h>

#include <cerrno>

#include "AppTestSupport.h"
#include "app/FailureReport.h"

namespace {

// Fills two text builders by hand and compares the whole text they give, so that grouping, order
// and blank lines are all pinned at once. The first test gives reasons and paths to one
// CFailureReport; the second gives lists of UnwrittenSound to a new CLostSounds for each case. The
// paths are only words here: no file is written and no window is opened.
TEST(FailureReport, EachReasonOnceWithItsFilesUnderItInTheOrderTheyCame) {
    CFailureReport report;
    EXPECT_TRUE(report.IsEmpty());
    EXPECT_EQ(report.Text(), QString());
    report.Add("No space left on device", "/m/a_001.wav");
    report.Add("Permission denied", "/m/b_001.wav");
    report.Add("No space left on device", "/m/a_002.wav");
    // Count goes by files, not by reasons: three paths under two reasons are 3.
    EXPECT_EQ(report.Count(), 3);
    EXPECT_EQ(report.Text(), QStringLiteral("No space left on device\n    /m/a_001.wav\n    /m/a_002.wav\n\n"
                                            "Permission denied\n    /m/b_001.wav\n"));
}

TEST(LostSounds, EachSoundIsToldAsWhatHappenedToIt) {
    using Kind = UnwrittenSound::Kind;
    // The errno in the reason becomes the words after the colon in the heading. full and full2
    // carry the same one, so both paths come under a single heading.
    const UnwrittenSound full{"/m/a_001.wav", Reason::System(ReasonCode::CannotWrite, ENOSPC), Kind::NotWritten, {}};
    const UnwrittenSound full2{"/m/a_002.wav", Reason::System(ReasonCode::CannotWrite, ENOSPC), Kind::NotWritten, {}};
    const UnwrittenSound cut{"/m/b_001.wav", ReasonCode::CutAtWavLimit, Kind::Cut, {}};
    const UnwrittenSound kept{"/m/c_001.wav", ReasonCode::Mp3NameTaken, Kind::NotConverted, "c_001.mp3"};
    const UnwrittenSound keptFlac{"/m/d_001.wav", ReasonCode::FlacNameTaken, Kind::NotConverted, "d_001.flac",
                                  SoundFileFormat::Flac};
    const QString notSaved = QStringLiteral("下面的声音没有保存。\n\n无法写入：设备上没有空间\n"
                                            "    /m/a_001.wav\n    /m/a_002.wav\n");
    const QString notInFull =
        QStringLiteral("下面的声音没有完整保存。\n\nWAV 文件不能超过 4 GiB，声音已截断\n    /m/b_001.wav\n");
    const QString stayedWav = QStringLiteral(
        "下面的声音没有转换为 mp3，保留为 wave 文件。\n\nc_001.mp3：这个名字已被占用\n"
        "    /m/c_001.wav\n");
    const QString stayedWavNotFlac = QStringLiteral(
        "下面的声音没有转换为 flac，保留为 wave 文件。\n\nd_001.flac：这个名字已被占用\n"
        "    /m/d_001.wav\n");
    struct Case {
        const char* name;
        std::vector<UnwrittenSound> sounds;
        QString text;
    };
    // The last case mixes the kinds: in whatever order they were added, the text goes from not
    // saved to cut to kept as WAV, under an opening line that the cases of one kind do not have.
    const Case cases[] = {
        {"none", {}, QString()},
        {"not written", {full, full2}, notSaved},
        {"cut", {cut}, notInFull},
        {"kept as WAV", {kept}, stayedWav},
        {"kept as WAV, not FLAC", {keptFlac}, stayedWavNotFlac},
        {"all three, in any order", {kept, full, cut, full2},
         QStringLiteral("有些声音没有照常保存。\n\n") + notSaved + '\n' + notInFull + '\n' + stayedWav},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLostSounds lost;
        for (const UnwrittenSound& sound : c.sounds) lost.Add(sound);
        EXPECT_EQ(lost.IsEmpty(), c.sounds.empty());
        EXPECT_EQ(lost.Text(), c.text);
    }
}

}  // namespace
