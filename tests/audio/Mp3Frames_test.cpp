// MPEG audio framing and the tags around it: headers (bytes in, fields and
// frame length out), runs of frames, telling MPEG audio from look-alikes, and
// the sizes of leading and trailing tags, never reading past the bytes given.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/Mp3Frames.h"
#include "support/Mp3Writer.h"

using namespace testsupport;

namespace {

// The span does not own the bytes: the vector has to outlive it. A temporary passed in lasts until
// the end of the full expression, which is enough for a call made in that same expression.
std::span<const uint8_t> View(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Repeated(const Bytes& unit, size_t times) {
    Bytes bytes;
    for (size_t i = 0; i < times; ++i) Append(bytes, unit);
    return bytes;
}

TEST(Mp3Frames, HeadersGiveTheirFieldsAndFrameLength) {
    using V = MpegVersion;
    using M = MpegChannelMode;
    struct Case {
        const char* name;
        // Taking FF FB 90 64 apart: FB holds the last sync bits, version 11 (MPEG 1), layer 01
        // (III) and a set bit for no CRC, which is why FA means a CRC follows. 90 is bit rate
        // index 9 (128 kbit/s) with sample rate index 0 (44100 Hz) and no padding, and the top
        // bits of 64, 01, are joint stereo.
        Bytes header;
        V version;
        int layer;
        bool crc;
        uint32_t kbps, sampleRate;
        bool padded;
        M mode;
        uint32_t frameSize, sampleFrames;
    };
    // Frame lengths worked out by hand: layer I (12 * rate / sample rate +
    // padding) * 4, layer II and MPEG 1 layer III 144 * rate / sample rate +
    // padding, MPEG 2 and 2.5 layer III 72 * rate / sample rate + padding.
    const Case cases[] = {
        {"MPEG 1 III 128k 44.1k", {0xFF, 0xFB, 0x90, 0x64}, V::Mpeg1, 3, false, 128, 44100, false, M::JointStereo, 417, 1152},
        {"padded", {0xFF, 0xFB, 0x92, 0x64}, V::Mpeg1, 3, false, 128, 44100, true, M::JointStereo, 418, 1152},
        {"with CRC", {0xFF, 0xFA, 0x90, 0x64}, V::Mpeg1, 3, true, 128, 44100, false, M::JointStereo, 417, 1152},
        {"MPEG 1 III 320k 32k dual", {0xFF, 0xFB, 0xE8, 0x80}, V::Mpeg1, 3, false, 320, 32000, false, M::DualChannel, 1440, 1152},
        {"MPEG 1 III 32k 48k stereo", {0xFF, 0xFB, 0x14, 0x00}, V::Mpeg1, 3, false, 32, 48000, false, M::Stereo, 96, 1152},
        {"MPEG 2 III 64k 22.05k mono", {0xFF, 0xF3, 0x80, 0xC4}, V::Mpeg2, 3, false, 64, 22050, false, M::Mono, 208, 576},
        {"MPEG 2.5 III 8k 8k mono", {0xFF, 0xE3, 0x18, 0xC0}, V::Mpeg25, 3, false, 8, 8000, false, M::Mono, 72, 576},
        {"MPEG 2.5 III 64k 12k padded", {0xFF, 0xE3, 0x86, 0x40}, V::Mpeg25, 3, false, 64, 12000, true, M::JointStereo, 385, 576},
        {"MPEG 1 II 384k 48k", {0xFF, 0xFD, 0xE4, 0x00}, V::Mpeg1, 2, false, 384, 48000, false, M::Stereo, 1152, 1152},
        {"MPEG 2 II 160k 16k", {0xFF, 0xF5, 0xE8, 0xC0}, V::Mpeg2, 2, false, 160, 16000, false, M::Mono, 1440, 1152},
        {"MPEG 1 I 32k 48k", {0xFF, 0xFF, 0x14, 0x00}, V::Mpeg1, 1, false, 32, 48000, false, M::Stereo, 32, 384},
        {"MPEG 1 I 32k 48k padded", {0xFF, 0xFF, 0x16, 0x00}, V::Mpeg1, 1, false, 32, 48000, true, M::Stereo, 36, 384},
        {"MPEG 1 I 448k 32k", {0xFF, 0xFF, 0xE8, 0x00}, V::Mpeg1, 1, false, 448, 32000, false, M::Stereo, 672, 384},
        {"MPEG 2 I 256k 24k", {0xFF, 0xF7, 0xE4, 0x00}, V::Mpeg2, 1, false, 256, 24000, false, M::Stereo, 512, 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MpegFrameHeader> header = ParseMpegFrameHeader(View(c.header));
        // Must stop the test here, as the lines below dereference the optional.
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->version, c.version);
        EXPECT_EQ(header->layer, c.layer);
        EXPECT_EQ(header->hasCrc, c.crc);
        EXPECT_EQ(header->bitrate, c.kbps * 1000);
        EXPECT_EQ(header->sampleRate, c.sampleRate);
        EXPECT_EQ(header->padded, c.padded);
        EXPECT_EQ(header->channelMode, c.mode);
        // Mono alone has one channel; dual channel, two separate programmes in one stream, counts
        // as two like stereo.
        EXPECT_EQ(header->Channels(), c.mode == M::Mono ? 1 : 2);
        EXPECT_EQ(header->frameSize, c.frameSize);
        EXPECT_EQ(header->sampleFrames, c.sampleFrames);
    }
}

TEST(Mp3Frames, HeadersWithReservedValuesOrNoLengthAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Several rows are the valid header FF FB 90 64 with one field spoiled: EB sets the version
    // bits to 01, F9 the layer bits to 00, F0 the bit rate index to 15, 9C the sample rate index
    // to 3, and 66 the emphasis to 2. Free format, index 0, is a legal header, but it does not
    // give the bit rate a frame length is worked out from.
    const Case cases[] = {
        {"nothing", {}},
        {"three bytes", {0xFF, 0xFB, 0x90}},
        {"no sync in the first byte", {0xFE, 0xFB, 0x90, 0x64}},
        {"no sync in the second byte", {0xFF, 0x7B, 0x90, 0x64}},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x64}},
        {"reserved layer", {0xFF, 0xF9, 0x90, 0x64}},
        {"free format", {0xFF, 0xFB, 0x00, 0x64}},
        {"reserved bit rate", {0xFF, 0xFB, 0xF0, 0x64}},
        {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x64}},
        {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x66}},
        {"0xFF 0xFB repeated", {0xFF, 0xFB, 0xFF, 0xFB}},
        {"zeros", {0, 0, 0, 0}},
        {"ID3", {'I', 'D', '3', 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseMpegFrameHeader(View(c.bytes)).has_value());
    }
}

TEST(Mp3Frames, ARunGoesAsFarAsWholeFramesFollowOneAnother) {
    const Bytes five = Mp3Frames(5, 1);  // 417, 418, 417, 418, 417 bytes
    // 1251 + 836 = 2087 bytes. Padding makes every second frame a byte longer, so a reader that
    // kept the first frame's length for the whole run would lose its place at the third frame.
    const size_t fiveSize = 417 * 3 + 418 * 2;
    const Bytes tag = Id3v2Tag(3, "title");
    Bytes cut = Mp3Frame(kMpeg1Layer3, 9);
    // One byte short is the closest case: the header is intact and valid, and only the length it
    // gives, compared with the bytes left, can end the run.
    cut.pop_back();
    // The lengths have to agree with the headers, or the run would end for the wrong reason: 144 *
    // 128000 / 48000 = 384 here, and 144 * 160000 / 44100 = 522 for layer II.
    const Mp3FrameKind at48k = {{0xFF, 0xFB, 0x94, 0x64}, 384};   // MPEG 1 layer III, 128 kbit/s, 48000 Hz
    const Mp3FrameKind layer2 = {{0xFF, 0xFD, 0x90, 0x64}, 522};  // MPEG 1 layer II, 160 kbit/s, 44100 Hz
    struct Case {
        const char* name;
        Bytes bytes;
        // Frames are looked for at offset itself, with no search for a later sync. Starting one
        // byte into a frame therefore finds none, though four whole frames follow.
        size_t offset, maxFrames;
        size_t frames, end;
    };
    const Case cases[] = {
        {"five frames", five, 0, SIZE_MAX, 5, fiveSize},
        {"at most two", five, 0, 2, 2, 417 + 418},
        {"then other bytes", Concat({Mp3Frames(3, 1), Text("not a frame")}), 0, SIZE_MAX, 3, 417 * 2 + 418},
        {"then a frame cut short", Concat({Mp3Frames(2, 1), cut}), 0, SIZE_MAX, 2, 417 + 418},
        {"then another version", Concat({Mp3Frames(2, 1), Mp3Frames(2, 1, kMpeg2Layer3)}), 0, SIZE_MAX, 2, 417 + 418},
        {"then another sample rate", Concat({Mp3Frames(2, 1), Mp3Frames(2, 1, at48k)}), 0, SIZE_MAX, 2, 417 + 418},
        {"then another layer", Concat({Mp3Frames(2, 1), Mp3Frames(2, 1, layer2)}), 0, SIZE_MAX, 2, 417 + 418},
        {"MPEG 2 frames", Mp3Frames(4, 1, kMpeg2Layer3), 0, SIZE_MAX, 4, 4 * 208},
        {"after a tag", Concat({tag, five}), tag.size(), SIZE_MAX, 5, tag.size() + fiveSize},
        {"from inside a frame", five, 1, SIZE_MAX, 0, 1},
        {"from the end", five, fiveSize, SIZE_MAX, 0, fiveSize},
        {"from past the end", five, fiveSize + 10, SIZE_MAX, 0, fiveSize + 10},
        {"a header alone", {0xFF, 0xFB, 0x90, 0x64}, 0, SIZE_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MpegFrameRun run = ReadMpegFrameRun(View(c.bytes), c.offset, c.maxFrames);
        EXPECT_EQ(run.begin, c.offset);
        EXPECT_EQ(run.frames, c.frames);
        // With no frame found, end stays at the offset asked for, even where that lies past the
        // bytes: fiveSize + 10 comes back as it was given. A caller has to look at frames before
        // using end as a position in the buffer.
        EXPECT_EQ(run.end, c.end);
    }
    EXPECT_EQ(ReadMpegFrameRun(View(five), 0).sampleFrames, 5u * 1152);
    // The temporary bytes are gone after this statement, so what is read from the run below must
    // not point into them.
    const MpegFrameRun mpeg2 = ReadMpegFrameRun(View(Mp3Frames(3, 1, kMpeg2Layer3)), 0);
    EXPECT_EQ(mpeg2.sampleFrames, 3u * 576);
    EXPECT_EQ(mpeg2.first.sampleRate, 22050u);
    EXPECT_EQ(mpeg2.first.frameSize, 208u);
}

TEST(Mp3Frames, MpegAudioIsToldFromBytesThatLookLikeItsStart) {
    const Bytes frame = Mp3Frame(kMpeg1Layer3, 3);
    struct Case {
        const char* name;
        Bytes bytes;
        bool audio;
    };
    // Three frames in a row are enough, whatever follows. Fewer count only when they fill the
    // bytes exactly, since a chance match is seldom followed by just the right end. In the row
    // with a header before the repeated bytes, the first frame ends at 417, where an FB stands
    // instead of the FF of a sync.
    const Case cases[] = {
        {"three frames", Mp3Frames(3, 1), true},
        {"three frames and more bytes", Concat({Mp3Frames(3, 1), Text("junk")}), true},
        {"many frames", Mp3Frames(40, 1), true},
        {"one frame, all there is", frame, true},
        {"two frames, all there is", Mp3Frames(2, 1, kMpeg2Layer3), true},
        {"one frame and more bytes", Concat({frame, Text("junk")}), false},
        {"two frames and more bytes", Concat({Mp3Frames(2, 1), Text("junk")}), false},
        {"a frame header alone", {0xFF, 0xFB, 0x90, 0x64}, false},
        {"0xFF 0xFB repeated", Repeated({0xFF, 0xFB}, 5000), false},
        {"a header, then 0xFF 0xFB repeated", Concat({{0xFF, 0xFB, 0x90, 0x64}, Repeated({0xFF, 0xFB}, 5000)}), false},
        {"zeros", Bytes(10000, 0), false},
        {"nothing", {}, false},
        {"text", Text("Just some words.\n"), false},
        {"ID3 and nothing after", Text("ID3"), false},
        {"a WAV header", Concat({Text("RIFF"), {0x24, 0, 0, 0}, Text("WAVEfmt ")}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartsWithMpegAudio(View(c.bytes)), c.audio);
    }
}

TEST(Mp3Frames, LeadingTagsAreMeasuredByTheirHeaders) {
    const Bytes v3 = Id3v2Tag(3, "title", 100);
    const Bytes v4 = Id3v2Tag(4, "标题", 0, true);
    struct Case {
        const char* name;
        Bytes bytes;
        // The first is the size of the one tag at the very start, the second that of all tags
        // standing there one after another; they differ only in the row with two tags.
        size_t tag, leading;
    };
    // ID3v2 sizes carry seven bits a byte, so 07 68 is 7 * 128 + 104 = 1000, and the header's own
    // ten bytes make 1010. The answer may thus exceed the bytes given, and a caller must not use
    // it as an index unchecked. A size byte with its high bit set breaks this coding and makes the
    // header no tag.
    const Bytes claimsMore = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x07, 0x68};  // a body of 1000 bytes
    const Case cases[] = {
        {"ID3v2.3", Concat({v3, Mp3Frames(2, 1)}), v3.size(), v3.size()},
        {"ID3v2.4 with its footer", Concat({v4, Mp3Frames(2, 1)}), v4.size(), v4.size()},
        {"two tags", Concat({v3, v4, Mp3Frames(2, 1)}), v3.size(), v3.size() + v4.size()},
        {"a tag larger than the bytes", claimsMore, 1010, 1010},
        {"a footer flag before version 2.4 means nothing", {'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 5, 1, 2, 3, 4, 5}, 15, 15},
        {"ID3 and nothing after", Text("ID3"), 0, 0},
        {"a size byte with its high bit set", {'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}, 0, 0},
        {"version 255", {'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"frames", Mp3Frames(2, 1), 0, 0},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Id3v2TagSize(View(c.bytes)), c.tag);
        EXPECT_EQ(LeadingTagsSize(View(c.bytes)), c.leading);
    }
}

TEST(Mp3Frames, TrailingTagsAreMeasuredByWhatEndsThem) {
    const Bytes frames = Mp3Frames(3, 1);
    const Bytes id3v1 = Id3v1Tag("title"), extended = Id3v1Tag("a longer title", true);
    const Bytes ape2 = ApeTag("Title", "a title"), ape2NoHeader = ApeTag("Title", "t", 2000, false),
                ape1 = ApeTag("Title", "old", 1000, false);
    const Bytes lyrics = Lyrics3v2Tag("la la la");
    const Bytes appended = Id3v2Tag(4, "at the end", 0, true);
    // The table below writes 128 and 355 as plain numbers, the latter being 128 plus the 227 bytes
    // of a TAG+ block. Should the writer's sizes change, the test stops here rather than failing
    // row by row.
    ASSERT_EQ(id3v1.size(), 128u);
    ASSERT_EQ(extended.size(), 355u);

    // A Lyrics3v2 end whose beginning is not "LYRICSBEGIN".
    Bytes falseLyrics = lyrics;
    // The end marker and the size before it stay correct, so only a look at the place where the
    // tag should begin can tell that this is none.
    falseLyrics[0] = 'X';

    struct Case {
        const char* name;
        Bytes tail;                   // after the frames
        // The first four are what each function finds at the very end of the bytes, the last the
        // sum over all tags there. With an APEv2 tag and then ID3v1 the APE size is 0, because the
        // bytes end in the other tag; the total peels off 128 first and then finds the APE footer.
        size_t id3v1, ape, lyrics3, appended, trailing;
    };
    const size_t L = lyrics.size();
    // An APE header and footer are both 32 bytes with the same opening letters, and a flag tells
    // them apart: a header at the end of the bytes must not count as a tag. ID3v1 has no mark at
    // its end, only its place, so one byte after it hides it.
    const Case cases[] = {
        {"none", {}, 0, 0, 0, 0, 0},
        {"ID3v1", id3v1, 128, 0, 0, 0, 128},
        {"ID3v1 with TAG+", extended, 355, 0, 0, 0, 355},
        {"APEv2 with its header", ape2, 0, ape2.size(), 0, 0, ape2.size()},
        {"APEv2 without a header", ape2NoHeader, 0, ape2NoHeader.size(), 0, 0, ape2NoHeader.size()},
        {"APEv1", ape1, 0, ape1.size(), 0, 0, ape1.size()},
        {"Lyrics3v2", lyrics, 0, 0, L, 0, L},
        {"appended ID3v2", appended, 0, 0, 0, appended.size(), appended.size()},
        {"APEv2, then ID3v1", Concat({ape2, id3v1}), 128, 0, 0, 0, ape2.size() + 128},
        {"Lyrics3v2, then ID3v1", Concat({lyrics, id3v1}), 128, 0, 0, 0, L + 128},
        {"APEv2, Lyrics3v2, ID3v1 with TAG+", Concat({ape2, lyrics, extended}), 355, 0, 0, 0, ape2.size() + L + 355},
        {"Lyrics3v2, APEv1, ID3v1", Concat({lyrics, ape1, id3v1}), 128, 0, 0, 0, L + ape1.size() + 128},
        {"not LYRICSBEGIN", falseLyrics, 0, 0, 0, 0, 0},
        {"an APE header, not its footer", Bytes(ape2.begin(), ape2.begin() + 32), 0, 0, 0, 0, 0},
        {"TAG one byte off", Concat({id3v1, Text("x")}), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Concat({frames, c.tail});
        // All five are asked of the same bytes, so a row also shows that no function takes another
        // kind's tag for its own.
        EXPECT_EQ(Id3v1TagSize(View(bytes)), c.id3v1);
        EXPECT_EQ(ApeTagSize(View(bytes)), c.ape);
        EXPECT_EQ(Lyrics3v2TagSize(View(bytes)), c.lyrics3);
        EXPECT_EQ(AppendedId3v2TagSize(View(bytes)), c.appended);
        EXPECT_EQ(TrailingTagsSize(View(bytes)), c.trailing);
        // The audio before the tags is all frames.
        EXPECT_EQ(ReadMpegFrameRun(View(bytes), 0).end, frames.size());
    }
}

// Holding only a file's end, a caller learns where a large tag begins.
TEST(Mp3Frames, ATagLargerThanTheBytesHeldIsCountedWhole) {
    const Bytes ape = ApeTag("Cover Art (Front)", std::string(5000, 'c'));
    const Bytes file = Concat({Mp3Frames(20, 1), ape, Id3v1Tag("title")});
    // These 600 bytes hold the ID3v1 tag and the last 472 of the APE tag, its footer among them.
    // The footer states the tag's size, so the result is larger than the bytes given: the caller
    // learns how far back to read.
    const Bytes end(file.end() - 600, file.end());
    EXPECT_EQ(TrailingTagsSize(View(end)), ape.size() + 128);
    // Without the last 128 bytes the APE footer is at the very end, the one place where ApeTagSize
    // looks.
    EXPECT_EQ(ApeTagSize(View(Bytes(end.begin(), end.end() - 128))), ape.size());

    const Bytes lyrics = Lyrics3v2Tag(std::string(3000, 'l'));
    // The last 100 bytes include the size digits and the end marker, but not "LYRICSBEGIN". A
    // beginning that lies outside the bytes cannot be checked, so here the stated size is
    // accepted, unlike a wrong beginning that can be seen.
    const Bytes lyricsEnd(lyrics.end() - 100, lyrics.end());
    EXPECT_EQ(Lyrics3v2TagSize(View(lyricsEnd)), lyrics.size());
    EXPECT_EQ(TrailingTagsSize(View(lyricsEnd)), lyrics.size());
    // A tag that begins exactly where the bytes begin: the caller may look before it.
    EXPECT_EQ(TrailingTagsSize(View(ape)), ape.size());
}

// Every function on every cut of a tagged file, each cut in a buffer of its
// own length, so that a read past the end is a read outside the buffer.
TEST(Mp3Frames, NothingIsReadPastTheBytesGiven) {
    const Bytes leading = Id3v2Tag(4, "title", 7, true);
    const Bytes frames = Mp3Frames(3, 1);
    const Bytes trailing = Concat({ApeTag("Title", "t"), Lyrics3v2Tag("la"), Id3v1Tag("x", true)});
    const Bytes file = Concat({leading, frames, trailing});
    // Runs from no bytes at all to the whole file, both included, so every header, footer and
    // frame is cut at each of its bytes.
    for (size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes start(file.begin(), file.begin() + length);
        // Cuts from the front leave headers whose bodies are missing, cuts from the back leave
        // footers whose beginnings are missing; each function has to cope with both.
        const Bytes end(file.end() - length, file.end());
        for (const Bytes* cut : {&start, &end}) {
            const auto view = View(*cut);
            (void)ParseMpegFrameHeader(view);
            const MpegFrameRun run = ReadMpegFrameRun(view, 0);
            // Holds because the run starts at 0, which is never past the end; a frame that is not
            // there whole must not be counted.
            EXPECT_LE(run.end, cut->size());
            (void)StartsWithMpegAudio(view);
            (void)Id3v1TagSize(view);
            (void)ApeTagSize(view);
            (void)Lyrics3v2TagSize(view);
            (void)AppendedId3v2TagSize(view);
            (void)TrailingTagsSize(view);
        }
        // Below this length the tag itself is cut, and its size would depend on how much of its
        // header is left, so exact values are compared only from here on.
        if (length >= leading.size()) {
            EXPECT_EQ(LeadingTagsSize(View(start)), leading.size());
            // The run ends after the last frame that is there whole.
            size_t whole = 0;
            // The frames end at 417, 835 and 1252 bytes after the tag, and the last end that fits
            // wins. With 900 bytes after the tag, whole is 835; with fewer than 417 it stays 0 and
            // the run must end where it began.
            for (size_t frameEnd : {417u, 417u + 418u, 417u + 418u + 417u})
                if (leading.size() + frameEnd <= length) whole = frameEnd;
            EXPECT_EQ(ReadMpegFrameRun(View(start), leading.size()).end, leading.size() + whole);
        }
        // From this length on the end holds all three trailing tags. The frame bytes that longer
        // cuts add before them must not change the total.
        if (length >= trailing.size()) {
            EXPECT_EQ(TrailingTagsSize(View(end)), trailing.size());
        }
    }
}

}  // namespace
