/*
 * Runs scoopa::RunBatch over movie files written to temporary folders and compares the files it
 * leaves, name by name and byte by byte, with those expected. Small helpers encode tags into a
 * movie body, and the batch reads that movie from disk like any other. A recording host supplies
 * the output folder, keeps the texts shown, and can change the folder while the batch runs. The
 * fixture gives each test fresh folders and a fresh host, but tests that run several cases or
 * batches have to reset the recorded texts between them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "scoopa/ScoopaBatch.h"
#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/SwfWriter.h"

namespace {

using namespace testsupport;
using scoopa::BatchEnd;
using Outputs = std::map<std::string, Bytes>;

// Stands in for the window: records what the user would have been shown.
struct RecordingHost : scoopa::BatchHost {
    // Joined directly with the file name, so it has to end in a slash.
    std::string folder;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    // Lets a test act in the middle of a batch, such as by switching the folder between two
    // movies. Left empty, it does nothing.
    std::function<void()> onPendingMessages;

    std::string OutputFolder() const override { return folder; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ProcessPendingMessages() override {
        // Calling an empty std::function throws, so tests that set no hook depend on this check.
        if (onPendingMessages) onPendingMessages();
    }
};

// Counts upward from the first value, so a missing, repeated or shifted byte shows in a
// comparison: Pattern(0x40, 10) is 0x40 to 0x49. Past 0xFF the cast wraps to 0.
Bytes Pattern(uint8_t first, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

// The offset must not exceed the size. Expected files use it in two ways: 2 drops the id in front
// of a DefineSound body, and 4 drops the first four bytes of a stream block.
Bytes Tail(const Bytes& bytes, size_t from) { return Bytes(bytes.begin() + from, bytes.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) Append(out, part);
    return out;
}

// The format in the flags decides the extension: MP3 gives .MP3, while ADPCM and raw give .WAV.
// Format 3 (kRawLEFlags) and format 11 (kSpeexFlags) have none of their own and keep the one used
// before.
const uint8_t kMp3Flags = SoundFlags(kFormatMp3, kRate44k, true, true);
const uint8_t kAdpcmFlags = SoundFlags(kFormatAdpcm, kRate22k, true, false);
const uint8_t kRawFlags = SoundFlags(kFormatRaw, kRate11k, false, false);
const uint8_t kRawLEFlags = SoundFlags(kFormatRawLE, kRate11k, true, false);
const uint8_t kSpeexFlags = SoundFlags(11, kRate11k, true, false);

// The fixed count of 1000 is stored as four bytes, low byte first: 0xE8, 3, 0, 0. That is why the
// expected files of these sounds begin with the flags and those four bytes, followed by the data.
Bytes Sound(uint16_t id, uint8_t flags, const Bytes& data) {
    return EncodeTag(kTagDefineSound, DefineSoundBody(id, flags, 1000, data));
}
Bytes Head(uint8_t flags, bool latencySeek = false) {
    return EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(flags, 576, latencySeek));
}
Bytes Head2(uint8_t flags) { return EncodeTag(kTagSoundStreamHead2, SoundStreamHeadBody(flags, 576)); }
Bytes Block(const Bytes& body) { return EncodeTag(kTagSoundStreamBlock, body); }
// Puts two fields of two bytes each in front of the frames, as MP3 stream blocks have. The batch
// drops these four bytes, so the expected stream files hold the frames alone.
Bytes Mp3Block(const Bytes& frames) { return Block(Mp3StreamBlockBody(576, 0, frames)); }
const Bytes kEnd = EncodeTag(kTagEnd, {});

// A map from name to content, so the order in which the folder is listed does not matter, and an
// unexpected extra file fails the comparison as much as a missing one.
Outputs FolderContents(const TempDir& dir) {
    Outputs files;
    for (const std::string& name : dir.List()) files[name] = ReadFile(dir.File(name));
    return files;
}

class ScoopaBatchTest : public ::testing::Test {
protected:
    void SetUp() override { host.folder = out.Path() + "/"; }

    // Writes an uncompressed movie with the given tags and returns its path. No End tag is added
    // here: a case that wants one puts kEnd in its tags.
    std::string Movie(const std::string& name, const Bytes& tags) {
        std::string path = in.File(name);
        WriteFile(path, SwfWriter().Raw(tags).Image());
        return path;
    }

    // Movies and results are kept in separate folders, so a listing of the output shows nothing
    // but what the batch wrote.
    TempDir in;
    TempDir out;
    RecordingHost host;
};

// One movie, named a.b.c.swf, walked from a list of encoded tags.
struct WalkCase {
    const char* name;
    // May end in raw bytes that form a broken tag. A header is 16 bits, low byte first: 0x94, 0x03
    // is 0x0394, which is code 14 with length 20, though three bytes follow. 0xBF, 0x03 is code 14
    // with length 63, which announces a four-byte length; 0xFF four times there would be -1 if
    // read as signed.
    Bytes tags;
    Outputs expected;
};

TEST_F(ScoopaBatchTest, WritesEachSoundOfTheMainTimelineUnderItsName) {
    const Bytes frames1 = Pattern(0xF0, 9), frames2 = Pattern(0x10, 5), adpcm = Pattern(1, 20), raw = Pattern(0x40, 10);
    const Bytes mp3Sound = DefineMp3SoundBody(12, kMp3Flags, 1152, -3, frames1);
    const Bytes adpcmSound = DefineSoundBody(3, kAdpcmFlags, 4096, adpcm);
    // The body is 207 bytes: 2 for the id, 5 for flags and count, 200 of data. The long tag header
    // is exercised with it.
    const Bytes bigSound = DefineSoundBody(70, kRawFlags, 200, Pattern(0, 200));
    // Holds a sound, a stream head, blocks and an End tag of its own. None of them may leave a
    // trace: sound 40 is not written, the ADPCM head does not close the stream outside, and the
    // inner End does not stop the walk.
    const Bytes sprite = DefineSpriteBody(
        9, 2, Cat({Sound(40, kRawFlags, raw), Head(kAdpcmFlags), Block(raw), Mp3Block(frames2), kEnd}));

    // Sounds and streams start at .WAV and carry the extension along: for formats 3, MP3, 3, 11,
    // ADPCM, 11 the files end in .WAV, .MP3, .MP3, .MP3, .WAV, .WAV. A stream gets its number when
    // it has something to write: a block of four bytes and an empty one leave nothing once the
    // first four bytes are dropped, so the next stream is still number 1. A head too short to hold
    // flags starts a new stream with the extension of the last one.
    const WalkCase cases[] = {
        {"ids in decimal whatever their order; MP3 stream files hold the frames alone",
         Cat({Sound(12, kMp3Flags, {}), Head(kMp3Flags, true), Mp3Block(frames1),
              EncodeTag(kTagShowFrame, {}), Mp3Block(frames2),
              EncodeTag(kTagDefineSound, mp3Sound), EncodeTag(kTagDefineSound, adpcmSound),
              Head2(kAdpcmFlags), Block(raw), kEnd}),
         {{"a_SOUND12.MP3", Tail(mp3Sound, 2)},
          {"a_SOUND3.WAV", Tail(adpcmSound, 2)},
          {"a_StreamSound1.MP3", Cat({frames1, frames2})},
          {"a_StreamSound2.WAV", Tail(raw, 4)}}},
        {"ids of 256 and more are named in full",
         Cat({Sound(256, kRawFlags, {1}), Sound(1000, kMp3Flags, {2}), Sound(65535, kRawFlags, {3}), kEnd}),
         {{"a_SOUND256.WAV", {kRawFlags, 0xE8, 3, 0, 0, 1}},
          {"a_SOUND1000.MP3", {kMp3Flags, 0xE8, 3, 0, 0, 2}},
          {"a_SOUND65535.WAV", {kRawFlags, 0xE8, 3, 0, 0, 3}}}},
        {"a long tag header",
         Cat({EncodeTag(kTagDefineSound, bigSound, true), kEnd}),
         {{"a_SOUND70.WAV", Tail(bigSound, 2)}}},
        {"format 3 gets .WAV first, then whatever came before",
         Cat({Sound(1, kRawLEFlags, {7}), Sound(2, kMp3Flags, {8}), Sound(3, kRawLEFlags, {9}),
              Sound(4, kSpeexFlags, {10}), Sound(5, kAdpcmFlags, {11}), Sound(6, kSpeexFlags, {12}), kEnd}),
         {{"a_SOUND1.WAV", {kRawLEFlags, 0xE8, 3, 0, 0, 7}},
          {"a_SOUND2.MP3", {kMp3Flags, 0xE8, 3, 0, 0, 8}},
          {"a_SOUND3.MP3", {kRawLEFlags, 0xE8, 3, 0, 0, 9}},
          {"a_SOUND4.MP3", {kSpeexFlags, 0xE8, 3, 0, 0, 10}},
          {"a_SOUND5.WAV", {kAdpcmFlags, 0xE8, 3, 0, 0, 11}},
          {"a_SOUND6.WAV", {kSpeexFlags, 0xE8, 3, 0, 0, 12}}}},
        {"the stream extension switches the same way",
         Cat({Head(kRawLEFlags), Block(raw), Head(kMp3Flags), Mp3Block(frames1), Head(kRawLEFlags),
              Block(raw), Head(kRawFlags), Block(raw), kEnd}),
         {{"a_StreamSound1.WAV", Tail(raw, 4)},
          {"a_StreamSound2.MP3", frames1},
          {"a_StreamSound3.MP3", Tail(raw, 4)},
          {"a_StreamSound4.WAV", Tail(raw, 4)}}},
        {"empty streams are not written and use up no number",
         Cat({Head(kMp3Flags), Head(kAdpcmFlags), Block(Pattern(1, 4)), Block({}), Head(kAdpcmFlags),
              Block(raw), Head(kMp3Flags), kEnd}),
         {{"a_StreamSound1.WAV", Tail(raw, 4)}}},
        {"short stream heads leave the walk on the next tag",
         Cat({EncodeTag(kTagSoundStreamHead, {0, kMp3Flags, 0x40, 0x02}), Mp3Block(frames1),
              EncodeTag(kTagSoundStreamHead, {0}), Mp3Block(frames2),
              EncodeTag(kTagSoundStreamHead2, {0, kAdpcmFlags, 0x40, 0x02, 0, 0}), Block(raw),
              EncodeTag(kTagSoundStreamHead, {}), Block(raw), kEnd}),
         {{"a_StreamSound1.MP3", frames1},
          {"a_StreamSound2.MP3", frames2},
          {"a_StreamSound3.WAV", Tail(raw, 4)},
          {"a_StreamSound4.WAV", Tail(raw, 4)}}},
        {"blocks before any head form a stream",
         Cat({Block(raw), kEnd}),
         {{"a_StreamSound1.WAV", Tail(raw, 4)}}},
        {"sprites are passed over; a stream open around one goes on",
         Cat({Head(kMp3Flags), Mp3Block(frames1), EncodeTag(kTagDefineSprite, sprite),
              EncodeTag(kTagDefineSprite, sprite, true), Mp3Block(frames2), Sound(5, kRawFlags, {1}), kEnd}),
         {{"a_StreamSound1.MP3", Cat({frames1, frames2})}, {"a_SOUND5.WAV", {kRawFlags, 0xE8, 3, 0, 0, 1}}}},
        {"nothing after the End tag is read",
         Cat({Sound(1, kRawFlags, {}), kEnd, Sound(2, kRawFlags, {}), kEnd}),
         {{"a_SOUND1.WAV", {kRawFlags, 0xE8, 3, 0, 0}}}},
        {"a DefineSound shorter than its fixed fields keeps what it has",
         Cat({EncodeTag(kTagDefineSound, {1, 0}), EncodeTag(kTagDefineSound, {2, 0, kMp3Flags}),
              EncodeTag(kTagDefineSound, {3, 0, kRawFlags, 9}), kEnd}),
         {{"a_SOUND2.MP3", {kMp3Flags}}, {"a_SOUND3.WAV", {kRawFlags, 9}}}},
        {"no End tag: the open stream is written",
         Cat({Sound(1, kRawFlags, {}), Head(kMp3Flags), Mp3Block(frames1)}),
         {{"a_SOUND1.WAV", {kRawFlags, 0xE8, 3, 0, 0}}, {"a_StreamSound1.MP3", frames1}}},
        {"a tag body past the end ends the walk; the open stream is written",
         Cat({Head(kMp3Flags), Mp3Block(frames1), Bytes{0x94, 0x03, 1, 0, kRawFlags}}),
         {{"a_StreamSound1.MP3", frames1}}},
        {"a long length past the end ends the walk",
         Cat({Head(kMp3Flags), Mp3Block(frames1), Bytes{0xBF, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, kRawFlags}}),
         {{"a_StreamSound1.MP3", frames1}}},
        {"a long length cut short ends the walk",
         Cat({Head(kMp3Flags), Mp3Block(frames1), Bytes{0xBF, 0x03, 0x07, 0x00}}),
         {{"a_StreamSound1.MP3", frames1}}},
        {"a half tag header ends the walk",
         Cat({Block(raw), Bytes{0x3F}}),
         {{"a_StreamSound1.WAV", Tail(raw, 4)}}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because many cases write the same names, such as
        // a_StreamSound1.MP3, and would otherwise see each other's files.
        TempDir folder;
        host.folder = folder.Path() + "/";
        host.messages.clear();
        // Several dots in the name, with results that begin with "a_", show that the name is cut
        // at the first dot, not at the last.
        std::string path = Movie("a.b.c.swf", c.tags);
        // Damaged or cut-off tags end the walk through that movie, not the batch: each case still
        // completes, with the completion message alone and no error.
        EXPECT_EQ(scoopa::RunBatch({path}, host), BatchEnd::kCompleted);
        EXPECT_EQ(FolderContents(folder), c.expected);
        EXPECT_EQ(host.messages, std::vector<std::string>{scoopa::kCompletedMessage});
        EXPECT_TRUE(host.errors.empty());
    }
}

// Movie images made byte by byte: headers of every size, short and foreign files.
TEST_F(ScoopaBatchTest, ReadsTheHeaderOrRefusesTheFile) {
    const Bytes sound = Sound(1, kRawFlags, {5});
    const Bytes soundOut = {kRawFlags, 0xE8, 3, 0, 0, 5};
    const Bytes withSound = Cat({sound, kEnd});
    struct HeaderCase {
        const char* name;
        Bytes file;
        // False means that a refusal naming the path comes before the completion message. Three
        // bytes "FWS" are already enough to count as a movie, one without sounds.
        bool isMovie;
        Outputs expected;
    };
    // In the rectangle past the end, 0xF8 holds 31 in its top five bits, so the rectangle needs 5
    // + 4 * 31 = 129 bits, or 17 bytes, where two are left. With no frame count, the zero byte is
    // a whole rectangle of width 0 and the next two bytes are the frame rate, where the file ends.
    // Both are accepted and give no files.
    const HeaderCase cases[] = {
        {"empty rectangle", SwfWriter().Rect(0, 0, 0, 0).Raw(withSound).Image(), true, {{"m_SOUND1.WAV", soundOut}}},
        {"widest rectangle", SwfWriter().Rect(0, 1, 0, 1, 31).Raw(withSound).Image(), true, {{"m_SOUND1.WAV", soundOut}}},
        {"file length not trusted", SwfWriter().Raw(withSound).Image(3), true, {{"m_SOUND1.WAV", soundOut}}},
        {"signature alone", {'F', 'W', 'S'}, true, {}},
        {"rectangle past the end", {'F', 'W', 'S', 6, 40, 0, 0, 0, 0xF8, 0x12}, true, {}},
        {"no frame count", Bytes{'F', 'W', 'S', 6, 40, 0, 0, 0, 0x00, 0, 12}, true, {}},
        {"compressed movie", SwfWriter().Raw(withSound).Build(true), false, {}},
        {"LZMA-compressed movie", SwfWriter().Raw(withSound).Build(Compression::Lzma), false, {}},
        {"two bytes", {'F', 'W'}, false, {}},
        {"empty file", {}, false, {}},
        {"lower-case signature", Cat({Bytes{'f', 'w', 's'}, Tail(SwfWriter().Raw(withSound).Image(), 3)}), false, {}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        host.folder = folder.Path() + "/";
        host.messages.clear();
        std::string path = in.File("m.swf");
        WriteFile(path, c.file);
        BatchEnd end = scoopa::RunBatch({path}, host);
        EXPECT_EQ(FolderContents(folder), c.expected);
        // Also for refused files: a foreign file is reported through ShowMessage and does not turn
        // the end into kFailed.
        EXPECT_EQ(end, BatchEnd::kCompleted);
        if (c.isMovie)
            EXPECT_EQ(host.messages, std::vector<std::string>{scoopa::kCompletedMessage});
        else
            EXPECT_EQ(host.messages, (std::vector<std::string>{path + "不是Flash SWF文件!", scoopa::kCompletedMessage}));
        EXPECT_TRUE(host.errors.empty());
    }
}

// A file that is not an uncompressed movie is refused and the batch goes on;
// the completion message comes at the end, also when the last was refused.
TEST_F(ScoopaBatchTest, GoesOnAfterANonMovieAndAlwaysEndsWithTheCompletionMessage) {
    std::string first = Movie("one.swf", Cat({Sound(1, kRawFlags, {}), kEnd}));
    std::string foreign = in.File("two.swf");
    WriteFile(foreign, SwfWriter().Raw(Cat({Sound(2, kRawFlags, {}), kEnd})).Build(true));
    std::string third = Movie("three.swf", Cat({Sound(3, kRawFlags, {}), kEnd}));
    // A movie without sounds leaves no file and is not mentioned to the user.
    std::string silent = Movie("four.swf", Cat({EncodeTag(kTagShowFrame, {}), kEnd}));

    EXPECT_EQ(scoopa::RunBatch({first, foreign, third, silent}, host), BatchEnd::kCompleted);
    EXPECT_EQ(out.List(), (std::vector<std::string>{"one_SOUND1.WAV", "three_SOUND3.WAV"}));
    EXPECT_EQ(host.messages, (std::vector<std::string>{foreign + "不是Flash SWF文件!", scoopa::kCompletedMessage}));

    // The host keeps what it recorded, so the list is emptied before the second batch. This time
    // the refused file comes last, and the completion message still follows it.
    host.messages.clear();
    EXPECT_EQ(scoopa::RunBatch({third, foreign}, host), BatchEnd::kCompleted);
    EXPECT_EQ(host.messages, (std::vector<std::string>{foreign + "不是Flash SWF文件!", scoopa::kCompletedMessage}));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ScoopaBatchTest, OverwritesFilesOfTheSameName) {
    TempDir other;
    std::string first = Movie("song.swf", Cat({Sound(1, kRawFlags, Pattern(0, 30)), kEnd}));
    // Cut at the first dot, this name gives "song" just like song.swf, so both movies write to
    // song_SOUND1.WAV and the later one wins.
    std::string second = other.File("song.final.swf");
    WriteFile(second, SwfWriter().Raw(Cat({Sound(1, kMp3Flags, {}), Sound(1, kRawFlags, {4}), kEnd})).Image());
    // Longer than what replaces it: 100 bytes against 5. Old bytes left at the end would show if
    // the file were written over in place without being shortened.
    WriteFile(out.File("song_SOUND1.MP3"), Pattern(0, 100));

    EXPECT_EQ(scoopa::RunBatch({first, second}, host), BatchEnd::kCompleted);
    EXPECT_EQ(FolderContents(out), (Outputs{{"song_SOUND1.MP3", {kMp3Flags, 0xE8, 3, 0, 0}},
                                            {"song_SOUND1.WAV", {kRawFlags, 0xE8, 3, 0, 0, 4}}}));
}

TEST_F(ScoopaBatchTest, AFolderChosenBetweenMoviesAppliesToTheNextOnes) {
    TempDir later;
    std::string first = Movie("one.swf", Cat({Sound(1, kRawFlags, {}), kEnd}));
    std::string second = Movie("two.swf", Cat({Sound(2, kRawFlags, {}), Head(kRawFlags), Block(Pattern(0, 6)), kEnd}));
    // The batch calls this after the first movie's files are written, so that movie still goes to
    // the first folder. The second one's sound and stream both go to the new folder.
    host.onPendingMessages = [&] { host.folder = later.Path() + "/"; };

    EXPECT_EQ(scoopa::RunBatch({first, second}, host), BatchEnd::kCompleted);
    EXPECT_EQ(out.List(), std::vector<std::string>{"one_SOUND1.WAV"});
    EXPECT_EQ(later.List(), (std::vector<std::string>{"two_SOUND2.WAV", "two_StreamSound1.WAV"}));
}

// A file that cannot be read or written stops the batch with the system's
// text and the path; what was written before stays.
TEST_F(ScoopaBatchTest, StopsAtAFileThatFails) {
    std::string good = Movie("good.swf", Cat({Sound(1, kRawFlags, {}), kEnd}));
    std::string next = Movie("next.swf", Cat({Sound(2, kRawFlags, {}), kEnd}));
    std::string notAFolder = in.File("plain");
    WriteFile(notAFolder, {1});
    TempDir readOnly;
    // Readable but not writable, so the same folder serves two cases: opened as a movie it fails
    // with EISDIR, used for output it fails with EACCES.
    ASSERT_EQ(chmod(readOnly.Path().c_str(), 0555), 0);

    struct FailCase {
        const char* name;
        std::string movie;          // the second movie of the batch
        std::string laterFolder;    // the folder from the second movie on
        // The movie itself when reading fails, or the full path of the file that could not be
        // created when writing fails.
        std::string failedPath;
        int error;
    };
    const FailCase cases[] = {
        {"missing movie", in.File("gone.swf"), out.Path() + "/", in.File("gone.swf"), ENOENT},
        {"a folder as movie", readOnly.Path(), out.Path() + "/", readOnly.Path(), EISDIR},
        {"missing output folder", next, out.Path() + "/gone/", out.Path() + "/gone/next_SOUND2.WAV", ENOENT},
        {"output folder is a file", next, notAFolder + "/", notAFolder + "/next_SOUND2.WAV", ENOTDIR},
        {"read-only output folder", next, readOnly.Path() + "/", readOnly.Path() + "/next_SOUND2.WAV", EACCES},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == EACCES && geteuid() == 0) continue;  // permissions do not bind root
        host.folder = out.Path() + "/";
        host.messages.clear();
        host.errors.clear();
        // Takes effect once the first movie is done, so good.swf is written to the usual folder in
        // every case and the failure falls on the second movie.
        host.onPendingMessages = [&] { host.folder = c.laterFolder; };
        // Removes what the previous case left, so the listing below proves that this run wrote the
        // file before it stopped. In the first case there is nothing to remove, and the result is
        // ignored.
        std::remove(out.File("good_SOUND1.WAV").c_str());

        // The third movie would succeed if it were reached. In the first two cases its file would
        // then appear in the listing, so its absence shows that the batch stopped.
        EXPECT_EQ(scoopa::RunBatch({good, c.movie, next}, host), BatchEnd::kFailed);
        EXPECT_EQ(host.errors, std::vector<std::string>{c.failedPath + "\n" + std::strerror(c.error)});
        // A batch that fails ends without the completion message.
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(out.List(), std::vector<std::string>{"good_SOUND1.WAV"});
    }
}

// A file that does not fit (here under a limit on the size of files this
// process writes, as on a full disk) stops the batch with the system's text;
// the file of that name from an earlier run stays as it was, whole, and no
// part of the new one is left anywhere.
TEST_F(ScoopaBatchTest, AFileThatDoesNotFitLeavesTheOneOfThatNameAsItWas) {
    // Makes an output of 205 bytes, flags and count included, which is over the limit of 100. The
    // movie and the earlier file are written before the limit is set, so it does not affect them.
    std::string movie = Movie("big.swf", Cat({Sound(1, kRawFlags, Pattern(0, 200)), kEnd}));
    const Bytes earlier = Pattern(9, 50);
    WriteFile(out.File("big_SOUND1.WAV"), earlier);
    BatchEnd end {};
    {
        // The inner block confines the limit to the batch, so that it does not hamper what the
        // test program writes afterwards.
        const FileSizeLimit limit(100);
        // Without a limit in force the batch would simply succeed, and the checks below would
        // blame it for a test that was not set up.
        ASSERT_TRUE(limit.Holds());
        end = scoopa::RunBatch({movie}, host);
    }

    EXPECT_EQ(end, BatchEnd::kFailed);
    // The error names the final file, whatever the batch was writing to when the limit was hit.
    EXPECT_EQ(host.errors, std::vector<std::string>{out.File("big_SOUND1.WAV") + "\n" + std::strerror(EFBIG)});
    // Compares the whole folder, so a partly written file under another name would fail here just
    // like a damaged earlier one.
    EXPECT_EQ(FolderContents(out), (Outputs{{"big_SOUND1.WAV", earlier}}));
}

}  // namespace
