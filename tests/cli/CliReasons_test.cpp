// Every reason sonfex-cli gives, word for word: one row per way a movie, a
// sound, a folder, an encoding or a merge can fail or be noted, each a real
// run judged by its exit status and its stderr, and, for the extraction,
// the "reason" of each JSON object. The expected lines are literals ("@"
// stands for the test's folder), so that any change of wording shows.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/CliRun.h"
#include "support/FileSizeLimit.h"
#include "support/Mp3Writer.h"
#include "support/SpeechCodecs.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// Raw 8-bit mono at the 5 kHz rate code, so one sample frame is one byte. EventSound's default
// count and the file sizes quoted in this file rest on that.
const uint8_t kPcm8 = SoundFlags(kFormatRaw, kRate5k, false, false);

// The frame count written into the tag is simply the number of sample bytes, which is true for
// kPcm8 only. A caller that passes other flags, as the skipped Nellymoser and format 12 sounds do,
// gets a count that does not match its codec, so this suits sounds that are passed over but not
// ones whose decoded length is checked.
Bytes EventSound(uint16_t id, const Bytes& samples, uint8_t flags = kPcm8) {
    return EncodeTag(kTagDefineSound, DefineSoundBody(id, flags, static_cast<uint32_t>(samples.size()), samples));
}

// Wraps data as the body of a DefineBinaryData tag. The id is what the messages quote as "binary
// data 5", so a row's expected text has to follow the id given here.
Bytes BinaryData(uint16_t id, const Bytes& data) { return EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(id, data)); }

// A movie of one 8-bit sound of 16 frames: 48 bytes uncompressed.
SwfWriter OneSound(size_t frames = 16) {
    // The sound's tag body takes 2 bytes of id, 1 of flags, 4 of frame count and 16 of samples, 23
    // in all. Changing the frames, the tags or the header shifts the 48 that many expected lines
    // quote, along with the 38 and 41 that come from cutting this movie short.
    SwfWriter movie;
    movie.Raw(EventSound(1, Pattern(frames))).End();
    return movie;
}

// A movie of one 8-bit sound of noise, which FLAC cannot pack: 150 frames
// give a WAV file of 194 bytes and a FLAC file of 248.
SwfWriter OneNoise() {
    Bytes samples(150);
    // A fixed seed gives the same noise on each run, which keeps the FLAC size constant. The state
    // wraps at 32 bits, and its top byte is taken because the low bits of such a generator repeat
    // with short periods and would pack better. The row that uses this movie sets its limit to 220
    // bytes, between the WAV file (44 + 150 = 194) and the FLAC file (248), so the first is
    // written and the second fails.
    uint32_t state = 12345;
    for (uint8_t& sample : samples) sample = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    SwfWriter movie;
    movie.Raw(EventSound(1, samples)).End();
    return movie;
}

// Drops bytes from the end and leaves any length field in the header as it was, which is what
// makes a file "shorter than its header says". Cutting 10 from the 48-byte movie leaves 38, and
// cutting 38 leaves the 10 that the probe calls too short.
Bytes Cut(Bytes bytes, size_t less) {
    // less must not exceed the size: the subtraction is unsigned and would wrap to an enormous
    // length.
    bytes.resize(bytes.size() - less);
    return bytes;
}

// A movie held 17 levels deep: binary data 1 of binary data 1 of ...
Bytes NestedMovie(int levels) {
    // The innermost movie is the only one with a sound. Each turn of the loop then wraps what
    // exists so far, so levels counts the wrappers: 17 gives 18 movies, with the innermost 17
    // steps below the file. That is one past the 16 allowed, and its path in the message is
    // seventeen 1s.
    Bytes movie = OneSound().Build(Compression::None);
    // Each wrapper uses the same id 1, which is allowed because ids belong to the movie that
    // defines them.
    for (int i = 0; i < levels; ++i) movie = SwfWriter().Raw(BinaryData(1, movie)).End().Build(Compression::None);
    return movie;
}

// A movie holding count movies of no sound in its binary data.
Bytes ManyMovies(int count) {
    SwfWriter movie;
    // The size adds up as 8 bytes of fixed header, 1 of empty rectangle, 4 of frame rate and
    // count, 13 for the Protect tag with its 11-byte body, and 2 for End. Without the padding the
    // movie would be only 15 bytes long.
    const Bytes empty = SwfWriter().Rect(0, 0, 0, 0).Tag(kTagProtect, Bytes(11, 0)).End().Image();  // the 28 bytes of a probe
    // Ids run from 1 to count, so the refused movies can be named by id. They are cast to 16 bits,
    // so count must stay at or below 65535 to keep them distinct.
    for (int i = 1; i <= count; ++i) movie.Raw(BinaryData(static_cast<uint16_t>(i), empty));
    return movie.End().Build(Compression::None);
}

// A stream of blocks that are no Speex (frames of mode 10, which does not
// exist), and Nellymoser packets in a sound that says it is Speex: nothing
// of either decodes.
SwfWriter UndecodableSpeex() {
    // Real packets of the wrong codec, rather than junk, show that the flags in the sound's tag
    // choose the decoder and not the look of the data.
    const std::vector<Bytes> packets = EncodeSpeech(SpeechKind::Nellymoser, 16000, 1, SpeechTone(2560, 1, 16000));
    const uint8_t speex = SoundFlags(kFormatSpeex, 0, true, false);
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(speex, 320));
    // In a Speex frame the first bit marks wideband and the next four give the mode. 0x50 is 0101
    // 0000 in binary, so the bits read 0, then 1010, which is mode 10. Each of the ten blocks
    // starts that way, hence "none of its 10 blocks".
    for (int block = 0; block < 10; ++block) movie.Tag(kTagSoundStreamBlock, Bytes(40, 0x50));
    // This sound follows the stream in the movie and so gets the file number 002, yet its message
    // is expected before that of 001. The count 88320 is only what the tag claims, and the message
    // repeats it.
    movie.Tag(kTagDefineSound, DefineSoundBody(7, speex, 88320, Joined(packets))).End();
    return movie;
}

// A movie whose compressed stream gives 2 GiB of zeros (a zlib bomb).
Bytes Bomb() {
    // Image gives the uncompressed movie. Its first 8 bytes (signature, version, length) stay
    // plain in a CWS file, so only the bytes from 8 on are compressed below and the version byte
    // is copied across by hand.
    const Bytes image = OneSound().Image();
    Bytes file = {'C', 'W', 'S', image[3]};
    // The length field holds 2147483648, the figure that the refusal quotes against a budget of
    // 536870912 bytes. A real zlib stream stands behind the claim, so the movie is not one that
    // merely lies about its length.
    PutU32(file, 0x80000000u);
    Append(file, ZlibCompressWithZeros(Bytes(image.begin() + 8, image.end()), 2048));
    return file;
}

// A WAV file of 100 frames as its header says, the rest of it plain.
Bytes Wav(const std::function<void(WavSpec&)>& change = {}) {
    WavSpec spec;
    spec.channels = 1;
    spec.samples = SinePcm16(100, 1, 44100);
    // The default argument is an empty std::function, and calling one throws, so the test is
    // needed for a plain Wav(). change runs after the defaults are set and can therefore override
    // any of them.
    if (change) change(spec);
    // With no change the file is 44 bytes of header and 200 of samples (100 mono frames of 2
    // bytes), 244 in all. The row for a header cut short removes 200 + 10 bytes, which leaves 34
    // and so ends inside the header.
    return BuildWav(spec);
}

void Write(const TempDir& dir, const std::string& name, const Bytes& bytes) { WriteFile(dir.File(name), bytes); }

// One case of the table. The test carries out an extract row twice, without and with --json, and
// the same status and err must hold for both runs.
struct Row {
    const char* name;
    // Called once for each run with a different folder, so it must build everything from the
    // folder it is given and keep no state between calls. The first argument must be the command,
    // because the test looks at it to decide whether a JSON run follows.
    std::function<std::vector<std::string>(const TempDir&)> run;  // writes the files, gives the arguments
    int status;
    // The whole of stderr, compared exactly: each line ends in a newline, and the order of lines
    // counts. An output line that is not listed here fails the row.
    std::string err;                // "@" stands for the folder
    // Listed in the order the objects are printed. An empty list in an extract row that gets its
    // JSON run claims that no object has a reason, as with the lenient rows, whose notes go to
    // stderr alone.
    std::vector<std::string> json;  // extract only: "type: reason" of each JSON object that has a reason
    // Zero means no limit. The limit must fall between the files that should succeed and the one
    // that should fail: 4000 stops a WAV file of 5000 one-byte frames, while 200 lets through the
    // 60 bytes of a 16-frame WAV file but not the MP3 made from it.
    size_t fileSizeLimit = 0;       // a full disk past this many bytes
    // With false the test leaves out the --json run, so json is not checked and stays empty. The
    // rows with limits of 200 and 220 bytes need this.
    bool jsonFits = true;           // the JSON lines fit under that limit
};

// Searching resumes after the inserted folder and not at it, so an "@" in the folder's own path is
// neither replaced again nor able to make the loop endless. Text without "@" comes back as it was.
std::string InFolder(std::string text, const std::string& folder) {
    for (size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += folder.size()) text.replace(at, 1, folder);
    return text;
}

// The table is built on the first call and shared from then on. The lambdas capture nothing and
// write no files until the test calls them, so building it leaves the disk alone.
const std::vector<Row>& Rows() {
    // Each row breaks one thing and leaves the rest valid, so that no earlier check can answer
    // first. For instance, the CWS movie that claims 100000000 bytes is otherwise whole: deflate
    // packs at most about 1032 to 1, so 48 compressed bytes can give roughly 50,000 bytes and the
    // claim is impossible on its face.
    static const std::vector<Row> rows = {
        // Movies refused.
        {"text", [](const TempDir& d) { Write(d, "a.swf", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: not a SWF movie\n", {"refused: not a SWF movie"}},
        {"three bytes", [](const TempDir& d) { Write(d, "a.swf", {'F', 'W', 'S'}); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: not a SWF movie\n", {"refused: not a SWF movie"}},
        {"length 20", [](const TempDir& d) { Write(d, "a.swf", OneSound().Image(20)); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: not a SWF movie: its header gives a length of 20 bytes\n",
         {"refused: not a SWF movie: its header gives a length of 20 bytes"}},
        {"FWS cut short", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(), 10)); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: shorter than its header says: the file holds 38 bytes, its header says 48 bytes\n",
         {"refused: shorter than its header says: the file holds 38 bytes, its header says 48 bytes"}},
        {"header past the end", [](const TempDir& d) {
             // With 31 bits for each side the rectangle takes 5 + 4 * 31 = 129 bits, or 17 bytes,
             // and the movie is 31 bytes long. Cutting 10 leaves 21, which is also the length
             // written in the header, so the file is not "shorter than its header says". The
             // rectangle alone would end at byte 25. The probe row uses the same rectangle because
             // the full header of 8 + 17 + 4 = 29 bytes is one more than a probe reads.
             Write(d, "a.swf", Cut(SwfWriter().Rect(0, 0, 0, 0, 31).End().Image(21), 10));
             return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged header: it runs past the end of the movie\n",
         {"refused: damaged header: it runs past the end of the movie"}},
        {"CWS not zlib", [](const TempDir& d) {
             Bytes movie = {'C', 'W', 'S', 6, 48, 0, 0, 0};
             // Fills the place of the zlib stream with 0x55. The first two bytes of such a stream,
             // read as one big-endian number, must divide by 31, but 0x5555 is 21845 and leaves
             // 21, which zlib reports in the words expected below.
             movie.resize(40, 0x55);
             Write(d, "a.swf", movie);
             return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged compressed stream: incorrect header check\n",
         {"refused: damaged compressed stream: incorrect header check"}},
        {"CWS ends early", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(Compression::Zlib), 12)); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged compressed stream: it ends after 41 bytes of the 48 bytes its header says\n",
         {"refused: damaged compressed stream: it ends after 41 bytes of the 48 bytes its header says"}},
        {"CWS claims too much", [](const TempDir& d) { Write(d, "a.swf", OneSound().Build(Compression::Zlib, 100000000)); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: shorter than its header says: 48 bytes of compressed data cannot give the 100000000 bytes its header says\n",
         {"refused: shorter than its header says: 48 bytes of compressed data cannot give the 100000000 bytes its header says"}},
        {"ZWS inside its LZMA header", [](const TempDir& d) { Write(d, "a.swf", {'Z', 'W', 'S', 13, 48, 0, 0, 0, 9, 0, 0, 0, 0x5D}); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged compressed stream: the file ends inside its LZMA header\n",
         {"refused: damaged compressed stream: the file ends inside its LZMA header"}},
        {"ZWS properties", [](const TempDir& d) {
             Bytes movie = OneSound().Build(Compression::Lzma);
             // A ZWS file has 8 bytes of header, 4 of compressed length, 5 of LZMA properties and
             // then the data. Byte 12 is the first property byte, which packs three settings and
             // must be below 9 * 5 * 5 = 225, so 0xFF is not valid.
             movie[12] = 0xFF;
             Write(d, "a.swf", movie);
             return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged compressed stream: its LZMA properties are not valid\n",
         {"refused: damaged compressed stream: its LZMA properties are not valid"}},
        {"ZWS corrupt", [](const TempDir& d) {
             Bytes movie = OneSound().Build(Compression::Lzma);
             // Byte 17 is the first byte of LZMA data after the properties. That byte is 0 in a
             // proper stream, so 0xFF spoils the data while the header still reads well.
             movie[17] = 0xFF;
             Write(d, "a.swf", movie);
             return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged compressed stream: the LZMA data is corrupt\n",
         {"refused: damaged compressed stream: the LZMA data is corrupt"}},
        {"ZWS ends early", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(Compression::Lzma), 20)); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged compressed stream: it ends after 34 bytes of the 48 bytes its header says\n",
         {"refused: damaged compressed stream: it ends after 34 bytes of the 48 bytes its header says"}},
        {"missing", [](const TempDir& d) { return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: cannot open: No such file or directory\n", {"refused: cannot open: No such file or directory"}},
        {"unreadable", [](const TempDir& d) {
             Write(d, "a.swf", OneSound().Build());
             // The mode is taken away only after the file is written. The row needs a run that is
             // bound by file modes, since a process with root's powers would open the file all the
             // same.
             chmod(d.File("a.swf").c_str(), 0);
             return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: cannot open: Permission denied\n", {"refused: cannot open: Permission denied"}},
        {"FIFO", [](const TempDir& d) { mkfifo(d.File("a.swf").c_str(), 0644); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: not a regular file (a FIFO)\n", {"refused: not a regular file (a FIFO)"}},
        {"device", [](const TempDir&) { return std::vector<std::string>{"extract", "/dev/null"}; },
         1, "sonfex-cli: /dev/null: not a regular file (a character device)\n", {"refused: not a regular file (a character device)"}},
        // Movies read as far as they go.
        {"FWS cut short, lenient", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(), 10)); return std::vector<std::string>{"extract", "--lenient", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: shorter than its header says: read the 38 bytes the file holds of the 48 bytes its header says\n", {}},
        {"CWS ends early, lenient", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(Compression::Zlib), 12)); return std::vector<std::string>{"extract", "--lenient", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: its compressed stream ends early: read the 41 bytes it gave of the 48 bytes its header says\n", {}},
        // Sounds not written.
        {"read-only folder", [](const TempDir& d) {
             mkdir(d.File("ro").c_str(), 0755);
             // The movie has to be in place before the folder becomes read-only. It can still be
             // read from there, but nothing can be created beside it. Two sounds show that the
             // second is still tried, and reported, after the first has failed.
             SwfWriter().Raw(EventSound(1, Pattern(16))).Raw(EventSound(2, Pattern(16))).End().WriteTo(d.File("ro/a.swf"));
             chmod(d.File("ro").c_str(), 0555);
             return std::vector<std::string>{"extract", d.File("ro/a.swf")}; },
         1, "sonfex-cli: @/ro/a_001.wav: Permission denied\nsonfex-cli: @/ro/a_002.wav: Permission denied\n",
         {"unwritten: Permission denied", "unwritten: Permission denied"}},
        {"name too long", [](const TempDir& d) {
             // The movie's own name is 254 bytes, just inside the usual limit of 255, so it can be
             // created and read. The sound's name adds "_001.wav" to the 250 letters, which makes
             // 258 and is refused by the file system.
             OneSound().WriteTo(d.File(std::string(250, 'n') + ".swf"));
             return std::vector<std::string>{"extract", d.File(std::string(250, 'n') + ".swf")}; },
         1, "sonfex-cli: @/" + std::string(250, 'n') + "_001.wav: File name too long\n", {"unwritten: File name too long"}},
        {"full disk", [](const TempDir& d) { OneSound(5000).WriteTo(d.File("a.swf")); return std::vector<std::string>{"extract", d.File("a.swf")}; },
         1, "sonfex-cli: @/a_001.wav: File too large\n", {"unwritten: File too large"}, 4000},
        {"full disk for the MP3", [](const TempDir& d) { OneSound(16).WriteTo(d.File("a.swf")); return std::vector<std::string>{"extract", "--mp3", d.File("a.swf")}; },
         1, "sonfex-cli: @/a_001.wav: not converted to MP3, kept as WAV: a_001.mp3: File too large\n",
         {}, 200, false},
        {"full disk for the FLAC", [](const TempDir& d) { OneNoise().WriteTo(d.File("a.swf")); return std::vector<std::string>{"extract", "--flac", d.File("a.swf")}; },
         1, "sonfex-cli: @/a_001.wav: not converted to FLAC, kept as WAV: a_001.flac: File too large\n",
         {}, 220, false},
        {"full disk for the soundtrack", [](const TempDir& d) {
             // StartSound must stand before ShowFrame for the sound to belong to that frame. The
             // sound's own file is only 60 bytes and fits under the limit of 4000, so the
             // soundtrack is the one file that fails.
             SwfWriter().Raw(EventSound(1, Pattern(16))).Tag(kTagStartSound, StartSoundBody(1)).Tag(kTagShowFrame, {}).End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--soundtrack", d.File("a.swf")}; },
         1, "sonfex-cli: @/a_soundtrack.wav: File too large\n", {"unwritten: File too large"}, 4000},
        {"soundtrack of a movie with scripts", [](const TempDir& d) {
             // The DoAction tag is enough to bring the note. It is a note and not a failure, so
             // the status stays 0 and no JSON object carries a reason.
             SwfWriter().Raw(EventSound(1, Pattern(16))).Tag(kTagDoAction, DoActionBody()).Tag(kTagShowFrame, {}).End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--soundtrack", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: the soundtrack leaves out the movie's scripts (ActionScript): sounds they start, "
            "stop or change are not in it\n", {}},
        {"soundtrack of an embedded movie with scripts", [](const TempDir& d) {
             // The scripts are in the inner movie only, so the note has to name the binary data
             // that holds them. The eight pattern bytes are no real ActionScript; the tag's
             // presence is what counts.
             const Bytes inner = SwfWriter().Tag(kTagDoAbc, Pattern(8)).Tag(kTagShowFrame, {}).End().Build(Compression::None);
             SwfWriter().Raw(BinaryData(3, inner)).End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--soundtrack", "--embedded", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: embedded movie in binary data 3: the soundtrack leaves out the movie's scripts "
            "(ActionScript): sounds they start, stop or change are not in it\n", {}},
        // Movies inside movies.
        {"embedded too deep", [](const TempDir& d) { Write(d, "a.swf", NestedMovie(17)); return std::vector<std::string>{"extract", "--embedded", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: embedded movie in binary data 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1 > 1: "
            "not read: it lies deeper than 16 movies inside movies\n",
         {"refused: not read: it lies deeper than 16 movies inside movies"}},
        {"embedded over the budget", [](const TempDir& d) {
             // The outer movie's sound stands first and no complaint about it is expected:
             // refusing the inner movie still makes the status 1. Nothing has been spent of the
             // budget at this point, which is why the bytes left equal the whole 536870912.
             SwfWriter().Raw(EventSound(1, Pattern(16))).Raw(BinaryData(5, Bomb())).End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--embedded", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: embedded movie in binary data 5: not read: its 2147483648 bytes uncompressed are more than "
            "the 536870912 bytes left of the 536870912 bytes the movies inside one movie may take\n",
         {"refused: not read: its 2147483648 bytes uncompressed are more than the 536870912 bytes left of the 536870912 "
          "bytes the movies inside one movie may take"}},
        {"embedded cut short", [](const TempDir& d) {
             // The cut is made before wrapping, so the outer movie is whole and only the inner
             // stream ends early. It is the same cut as in the plain CWS row, hence the same 41 of
             // 48 bytes.
             SwfWriter().Raw(BinaryData(4, Cut(OneSound().Build(Compression::Zlib), 12))).End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--embedded", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: embedded movie in binary data 4: damaged compressed stream: it ends after 41 bytes of the 48 bytes its header says\n",
         {"refused: damaged compressed stream: it ends after 41 bytes of the 48 bytes its header says"}},
        {"embedded cut short, lenient", [](const TempDir& d) {
             // The same file as in the row above. With --lenient the refusal becomes a note:
             // status 0 and no reason in the JSON.
             SwfWriter().Raw(BinaryData(4, Cut(OneSound().Build(Compression::Zlib), 12))).End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--embedded", "--lenient", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: embedded movie in binary data 4: its compressed stream ends early: read the 41 bytes it gave of the 48 bytes its header says\n", {}},
        {"embedded not searched", [](const TempDir& d) {
             SwfWriter().Raw(BinaryData(4, OneSound().Build())).Raw(BinaryData(7, OneSound().Build())).End().WriteTo(d.File("a.swf"));
             // The second movie fixes the singular wording ("1 embedded movie", "extracts it")
             // beside the plural of the first. Each movie gets a line of its own and not a joint
             // total.
             SwfWriter().Raw(BinaryData(4, OneSound().Build())).End().WriteTo(d.File("b.swf"));
             return std::vector<std::string>{"extract", d.File("a.swf"), d.File("b.swf")}; },
         0, "sonfex-cli: @/a.swf: 2 embedded movies not searched for sounds: --embedded extracts them\n"
            "sonfex-cli: @/b.swf: 1 embedded movie not searched for sounds: --embedded extracts it\n",
         {"skipped: --embedded extracts them", "skipped: --embedded extracts it"}},
        {"embedded past the movies read", [](const TempDir& d) { Write(d, "a.swf", ManyMovies(4096 + 12)); return std::vector<std::string>{"extract", "--embedded", d.File("a.swf")}; },
         1, [] {
             // The text is built by a lambda called on the spot, because the row needs one string
             // and the lines differ only in the id.
             std::string lines;
             // Of 4108 movies the first 4096 are read and 12 are refused. The first ten of those,
             // ids 4097 to 4106, get a line each, and the last two are summed up in the closing
             // line.
             for (int id = 4097; id <= 4106; ++id)
                 lines += "sonfex-cli: @/a.swf: embedded movie in binary data " + std::to_string(id) +
                          ": not read: the movie holds more movies than the 4096 that are read\n";
             return lines + "sonfex-cli: @/a.swf: and 2 more embedded movies refused: 2 not read: the movie holds more "
                            "movies than the 4096 that are read\n";
         }(),
         [] {
             // Ten objects, one for each refusal that is named. The closing line about the 2
             // others adds no object with a reason.
             std::vector<std::string> json(10, "refused: not read: the movie holds more movies than the 4096 that are read");
             return json;
         }()},
        {"audio files not written", [](const TempDir& d) {
             // An ID3v2 tag followed by three frames, as an ordinary MP3 file would begin.
             const Bytes mp3 = Concat({Id3v2Tag(3, "jump"), Mp3Frames(3, 1)});
             // The same MP3 stands under ids 4 and 6 and still counts as 2 audio files, so equal
             // data is not merged. The movie between them shows that both kinds share one line.
             SwfWriter().Raw(BinaryData(4, mp3)).Raw(BinaryData(5, OneSound().Build())).Raw(BinaryData(6, mp3)).End().WriteTo(d.File("a.swf"));
             SwfWriter().Raw(BinaryData(4, mp3)).End().WriteTo(d.File("b.swf"));
             return std::vector<std::string>{"extract", d.File("a.swf"), d.File("b.swf")}; },
         0, "sonfex-cli: @/a.swf: 1 embedded movie not searched for sounds and 2 audio files in binary data not written: "
            "--embedded extracts them\n"
            "sonfex-cli: @/b.swf: 1 audio file in binary data not written: --embedded writes it\n",
         {"skipped: --embedded extracts them", "skipped: --embedded writes it"}},
        // The most files one movie gives.
        {"files past the most one movie gives", [](const TempDir& d) {
             SwfWriter movie;
             // Three sounds more than the 16384 allowed, so the limit is passed and not merely
             // met. The highest id, 16387, still fits in 16 bits, and two frames each keep the
             // files tiny.
             for (int i = 1; i <= 16384 + 3; ++i) movie.Raw(EventSound(static_cast<uint16_t>(i), Pattern(2)));
             movie.End().WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--out", d.File("out"), d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: stopped after 16384 files, the most one movie may give: its other sounds were not written\n",
         {"stopped: stopped after 16384 files, the most one movie may give: its other sounds were not written"}},
        // Sounds passed over, and written without their damaged data.
        {"skipped sounds", [](const TempDir& d) {
             Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(10, 0, true, false), 320));
             Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(70)));
             // A sprite's body is a tag list of its own and needs its own End tag, apart from the
             // End of the movie that holds it.
             Append(sprite, EncodeTag(kTagEnd, {}));
             // Messages are expected in the order of the tags and not of the ids, which is why
             // character 3 is placed before character 2. The Nellymoser sound and the A-law stream
             // point to --speech, while formats 10 and 12 get no such hint because no option would
             // help.
             SwfWriter()
                 .Raw(EventSound(3, Pattern(64), SoundFlags(kFormatNelly, kRate22k, true, false)))
                 .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatALaw, kRate11k, true, false), 100))
                 .Tag(kTagSoundStreamBlock, Pattern(100))
                 .Tag(kTagDefineSprite, DefineSpriteBody(6, 1, sprite))
                 .Raw(EventSound(2, Pattern(20), SoundFlags(12, 0, true, false)))
                 .End()
                 .WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: skipped a Nellymoser sound (character 3): --speech extracts it\n"
            "sonfex-cli: @/a.swf: skipped a G.711 A-law stream (main timeline): --speech extracts it\n"
            "sonfex-cli: @/a.swf: skipped a stream of format 10 (sprite 6): no decoder knows this format\n"
            "sonfex-cli: @/a.swf: skipped a sound of format 12 (character 2): no decoder knows this format\n",
         {"skipped: --speech extracts it", "skipped: --speech extracts it", "skipped: no decoder knows this format",
          "skipped: no decoder knows this format"}},
        {"damaged speech", [](const TempDir& d) {
             // The 3200 samples become five packets of 640, the same number that the stream's head
             // gives for a block.
             const std::vector<Bytes> packets = EncodeSpeech(SpeechKind::Speex, 16000, 1, SpeechTone(3200, 1, 16000), 2);
             const Bytes junk(40, 0x50);  // a frame of mode 10, which does not exist
             const uint8_t speex = SoundFlags(kFormatSpeex, 0, true, false);
             SwfWriter movie;
             movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(speex, 640));
             for (size_t i = 0; i < packets.size(); ++i) {
                 // The junk is put in beside the real packets and replaces none of them, so the
                 // stream has six blocks. Each block is decoded from its own start, so only this
                 // one is lost.
                 if (i == 2) movie.Tag(kTagSoundStreamBlock, junk);
                 movie.Tag(kTagSoundStreamBlock, packets[i]);
             }
             // Here the packets run together with no borders between them. Speex frames carry no
             // mark to search for, so decoding ends at the junk and packets[3] is lost with it: 2
             // * 640 = 1280 of the 3200 frames that the tag claims.
             movie.Tag(kTagDefineSound, DefineSoundBody(7, speex, 3200, Joined({packets[0], packets[1], junk, packets[3]}))).End();
             movie.WriteTo(d.File("a.swf"));
             return std::vector<std::string>{"extract", "--speech", d.File("a.swf")}; },
         0, "sonfex-cli: @/a_002.wav: damaged Speex data: 1280 of its 3200 sample frames could be decoded\n"
            "sonfex-cli: @/a_001.wav: damaged Speex data: 1 of its 6 blocks could not be decoded whole\n",
         {"damaged: damaged Speex data: 1280 of its 3200 sample frames could be decoded",
          "damaged: damaged Speex data: 1 of its 6 blocks could not be decoded whole"}},
        {"speech nothing of which decodes", [](const TempDir& d) { UndecodableSpeex().WriteTo(d.File("a.swf")); return std::vector<std::string>{"extract", "--speech", d.File("a.swf")}; },
         1, "sonfex-cli: @/a_002.wav: damaged Speex data: none of its 88320 sample frames could be decoded\n"
            "sonfex-cli: @/a_001.wav: damaged Speex data: none of its 10 blocks could be decoded\n",
         {"unwritten: damaged Speex data: none of its 88320 sample frames could be decoded",
          "unwritten: damaged Speex data: none of its 10 blocks could be decoded"}},
        // Folders.
        {"folder not listed", [](const TempDir& d) {
             mkdir(d.File("tree").c_str(), 0755);
             // Mode 0 lets the parent folder list this one but stops it from being opened. No
             // movie stands anywhere in the tree, so the status of 1 comes from the locked folder
             // alone.
             mkdir(d.File("tree/locked").c_str(), 0);
             return std::vector<std::string>{"extract", d.File("tree")}; },
         1, "sonfex-cli: @/tree/locked: cannot open the folder: Permission denied\n",
         {"unlisted: cannot open the folder: Permission denied"}},
        // The probe.
        {"probe, too short", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(), 38)); return std::vector<std::string>{"probe", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: too short for a movie header: 10 bytes\n", {}},
        {"probe, header past 28 bytes", [](const TempDir& d) { Write(d, "a.swf", Cut(SwfWriter().Rect(0, 0, 0, 0, 31).End().Image(), 2)); return std::vector<std::string>{"probe", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: damaged header: it does not fit in the 28 bytes a probe reads\n", {}},
        {"probe, cut short", [](const TempDir& d) { Write(d, "a.swf", Cut(OneSound().Build(), 10)); return std::vector<std::string>{"probe", d.File("a.swf")}; },
         0, "sonfex-cli: @/a.swf: embedded movies not counted: shorter than its header says: the file holds 38 bytes, its header says 48 bytes\n", {}},
        {"probe, missing", [](const TempDir& d) { return std::vector<std::string>{"probe", d.File("a.swf")}; },
         1, "sonfex-cli: @/a.swf: cannot open: No such file or directory\n", {}},
        // The encoder.
        {"encode, missing", [](const TempDir& d) { return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: cannot open: No such file or directory\n", {}},
        {"encode, too short", [](const TempDir& d) { Write(d, "a.wav", {'R', 'I', 'F', 'F'}); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: too short for a WAV file\n", {}},
        {"encode, not a WAV file", [](const TempDir& d) { Write(d, "a.wav", Pattern(100)); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: not a WAV file\n", {}},
        {"encode, header cut short", [](const TempDir& d) { Write(d, "a.wav", Cut(Wav(), 200 + 10)); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: the WAV header is cut short\n", {}},
        {"encode, first chunk", [](const TempDir& d) {
             Bytes wav = Wav();
             // Bytes 0 to 11 hold "RIFF", a size and "WAVE", so byte 12 starts the name of the
             // first chunk. Four characters are copied, without the literal's closing zero, and
             // the chunk's size and contents stay as they were.
             std::copy_n("LIST", 4, wav.begin() + 12);
             Write(d, "a.wav", wav);
             return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: the first chunk is \"LIST\", not \"fmt \"\n", {}},
        {"encode, short format chunk", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.fmtSize = 14; })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: a format chunk of 14 bytes (PCM needs 16)\n", {}},
        {"encode, float", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.formatTag = 3; })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: sample format 3 is not integer PCM (format 1)\n", {}},
        {"encode, chunk before data", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.chunksBeforeData = {{"LIST", Bytes(4)}}; })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: a \"LIST\" chunk stands before \"data\", which this reader does not take\n", {}},
        {"encode, bits", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.bitsPerSample = 0; })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: 0 bits per sample (1 to 32 are taken)\n", {}},
        {"encode, rate", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.sampleRate = 500; })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: a sample rate of 500 Hz (1000 to 768000 Hz are taken)\n", {}},
        {"encode, channels", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.channels = 3; })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: 3 channels (1 or 2 are taken)\n", {}},
        {"encode onto itself", [](const TempDir& d) { Write(d, "a.wav", Wav()); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.wav")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.wav: the MP3 path names the WAV file itself\n", {}},
        {"encode onto a folder", [](const TempDir& d) { Write(d, "a.wav", Wav()); mkdir(d.File("a.mp3").c_str(), 0755); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: something other than a regular file stands at that name\n", {}},
        {"encode into a missing folder", [](const TempDir& d) { Write(d, "a.wav", Wav()); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("gone/a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/gone/a.mp3: No such file or directory\n", {}},
        {"encode, full disk", [](const TempDir& d) { Write(d, "a.wav", Wav([](WavSpec& s) { s.samples = SinePcm16(44100, 1, 44100); })); return std::vector<std::string>{"encode", d.File("a.wav"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/a.wav: cannot encode to @/a.mp3: File too large\n", {}, 4000},
        // The join.
        {"merge, not an MP3 file", [](const TempDir& d) { Write(d, "a.mp3", Mp3Frames(3, 1)); Write(d, "b.mp3", Pattern(50)); return std::vector<std::string>{"merge", d.File("out.mp3"), d.File("a.mp3"), d.File("b.mp3")}; },
         1, "sonfex-cli: @/b.mp3: not an MP3 file: it holds no MPEG audio frames; nothing was merged into @/out.mp3\n", {}},
        {"merge, missing input", [](const TempDir& d) { Write(d, "a.mp3", Mp3Frames(3, 1)); return std::vector<std::string>{"merge", d.File("out.mp3"), d.File("a.mp3"), d.File("b.mp3")}; },
         1, "sonfex-cli: @/b.mp3: cannot open: No such file or directory; nothing was merged into @/out.mp3\n", {}},
        {"merge, into a missing folder", [](const TempDir& d) { Write(d, "a.mp3", Mp3Frames(3, 1)); return std::vector<std::string>{"merge", d.File("gone/out.mp3"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/gone/out.mp3: cannot write the merged file: No such file or directory\n", {}},
        {"merge, full disk", [](const TempDir& d) { Write(d, "a.mp3", Mp3Frames(20, 1)); return std::vector<std::string>{"merge", d.File("out.mp3"), d.File("a.mp3")}; },
         1, "sonfex-cli: @/out.mp3: cannot write the merged file: File too large\n", {}, 4000},
    };
    return rows;
}

// The "type: reason" of every JSON object of a run that has a reason.
std::vector<std::string> JsonReasons(const std::string& out) {
    std::vector<std::string> reasons;
    for (const nlohmann::json& line : JsonLines(out)) {
        if (line.contains("reason")) reasons.push_back(line["type"].get<std::string>() + ": " + line["reason"].get<std::string>());
    }
    return reasons;
}

// Expects the row's files to exist already. Some are larger than the limit itself, such as the WAV
// file of 44100 samples for the encoder, so writing them under the limit would fail before the
// program had run.
CliRun RunRow(const Row& row, const TempDir& dir, std::vector<std::string> args) {
    if (row.fileSizeLimit == 0) return RunCli(dir, args, ModesBinding());
    // Has to stay a named local: it must live until RunCli below has returned, because a temporary
    // would be gone before the run began.
    const FileSizeLimit limit(row.fileSizeLimit);
    // If the limit could not be set, running the program would prove nothing. The empty result
    // does not pass unseen, since each row with a limit expects text on stderr.
    if (!limit.Holds()) return {};
    return RunCli(dir, args, ModesBinding());
}

// Takes each row through up to two runs. The first checks status and stderr; an extract row whose
// JSON fits is then prepared again in a second folder and run with --json. The checks are EXPECT
// and not ASSERT, so one wrong wording does not hide the rows after it.
TEST(CliReasons, EveryReasonInItsOwnWords) {
    for (const Row& row : Rows()) {
        // Puts the row's name into any failure reported in this turn of the loop, which the shared
        // file names such as a.swf would not reveal.
        SCOPED_TRACE(row.name);
        TempDir dir;
        // Writes the row's files before RunRow sets any limit. The folder is new for each row, so
        // nothing left by another row can change the result.
        const std::vector<std::string> args = row.run(dir);
        const CliRun run = RunRow(row, dir, args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, InFolder(row.err, dir.Path()));
        if (args[0] != "extract" || !row.jsonFits) continue;

        // A second folder is needed because the first now holds the output of the first run and,
        // in some rows, entries whose modes were changed. Preparing the row again gives both runs
        // the same start.
        TempDir jsonDir;
        std::vector<std::string> jsonArgs = row.run(jsonDir);
        // Goes right after the command "extract" and before the row's own options and paths, which
        // keep their order.
        jsonArgs.insert(jsonArgs.begin() + 1, "--json");
        const CliRun json = RunRow(row, jsonDir, jsonArgs);
        EXPECT_EQ(json.status, row.status);
        EXPECT_EQ(JsonReasons(json.out), row.json);
        // The --json run must still give the same text on stderr. Only the folder differs, so "@"
        // is filled in anew.
        EXPECT_EQ(json.err, InFolder(row.err, jsonDir.Path()));
    }
}

}  // namespace
}  // namespace extracttest
