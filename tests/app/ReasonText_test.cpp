// The window's words for every reason code, in Chinese (its own texts, and
// those of a Chinese or C locale) and in English (through the built
// translation), the system's error texts among them: one row a code.
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include <gtest/gtest.h>

#include "app/ReasonText.h"
#include "platform/Language.h"

namespace {

// One expected wording of a reason in both languages. The texts are compared whole, so a changed
// word or punctuation mark in either language fails the row.
struct Row {
    // Rows without details give a bare code, as {C::OutOfMemory, ...} does, and rely on Reason
    // converting from a ReasonCode by itself; an explicit constructor there would stop the table
    // from compiling.
    Reason reason;
    // UTF-8 bytes, held as plain literals because the result is turned into a std::string before
    // it is compared.
    const char* chinese;
    const char* english;
};

using C = ReasonCode;

// Carries an errno value beside the code. The system's error text becomes the tail of the
// sentence: CannotOpen with ENOENT reads "cannot open: No such file or directory", while
// SystemError with EMFILE is the error text alone.
Reason Sys(ReasonCode code, int error) { return Reason::System(code, error); }
// Carries up to three numbers, and a row leaves out those its text does not use.
// UnusableSampleRate takes the rate found, then the lowest and the highest taken: 500, 1000,
// 768000. A two-number row such as StreamEndsEarly gives what was got before what was promised:
// 41, then 48.
Reason Num(ReasonCode code, int64_t a, int64_t b = 0, int64_t c = 0) { return Reason::Numbers(code, a, b, c); }
// Carries a name with up to two numbers. Some texts show the name, as "libavcodec lacks
// avcodec_open2" does; others drop it, so the "incorrect header check" given with
// DamagedZlibStream is absent from both expected texts. The languages may also place the numbers
// differently: 1280 and 3200 of DamagedSpeechFrames come in that order in English and the other
// way round in Chinese.
Reason Named(ReasonCode code, const char* name, int64_t a = 0, int64_t b = 0) { return Reason::Named(code, name, a, b); }

// A new reason code needs a row here, or the coverage check below fails. The order of the rows
// does not matter, since each is looked at by itself. Values are chosen to show how a text is
// formed: TooShortForHeader has 1 so that English must say "1 byte", where LengthBelowMinimum with
// 20 says "20 bytes". NotRegularFile gets a whole mode, S_IFIFO with the permission bits 0644, so
// the kind of file has to be picked out of the mode before it can be named.
const Row kRows[] = {
    {Sys(C::CannotOpen, ENOENT), "无法打开：没有那个文件或目录", "cannot open: No such file or directory"},
    {Num(C::NotRegularFile, S_IFIFO | 0644), "不是普通文件（而是命名管道）", "not a regular file (a FIFO)"},
    {Sys(C::CannotRead, EIO), "无法读取：输入/输出错误", "cannot read: Input/output error"},
    {Sys(C::CannotWrite, EACCES), "无法写入：权限不够", "could not be written: Permission denied"},
    {Sys(C::SystemError, EMFILE), "打开的文件过多", "Too many open files"},
    {C::OutOfMemory, "内存不足", "out of memory"},
    {Sys(C::CannotOpenFolder, EACCES), "无法打开文件夹：权限不够", "cannot open the folder: Permission denied"},
    {Sys(C::CannotReadFolder, EIO), "无法读取文件夹：输入/输出错误", "cannot read the folder: Input/output error"},
    {Sys(C::CannotLookAtEntry, ELOOP), "无法查看：符号连接的层数过多", "cannot look at it: Too many levels of symbolic links"},
    {C::NoMovieGiven, "没有给出影片", "no movie given"},
    {C::NotAMovie, "不是 SWF 影片", "not a SWF movie"},
    {Num(C::LengthBelowMinimum, 20), "不是 SWF 影片：文件头给出的长度只有 20 字节",
     "not a SWF movie: its header gives a length of 20 bytes"},
    {Num(C::TooShortForHeader, 1), "文件太短，容不下影片的文件头：只有 1 字节", "too short for a movie header: 1 byte"},
    {Num(C::ShorterThanHeader, 38, 48), "比文件头所说的短：文件有 38 字节，文件头说有 48 字节",
     "shorter than its header says: the file holds 38 bytes, its header says 48 bytes"},
    {Num(C::CompressedDataTooShort, 48, 100000000), "比文件头所说的短：48 字节的压缩数据解不出文件头所说的 100000000 字节",
     "shorter than its header says: 48 bytes of compressed data cannot give the 100000000 bytes its header says"},
    {C::CompressedDataTooLong, "压缩数据已损坏：超过 4 GiB", "damaged compressed stream: longer than 4 GiB"},
    {Num(C::StreamEndsEarly, 41, 48), "压缩数据已损坏：只解出 41 字节，文件头说有 48 字节",
     "damaged compressed stream: it ends after 41 bytes of the 48 bytes its header says"},
    {Named(C::DamagedZlibStream, "incorrect header check"), "压缩数据已损坏", "damaged compressed stream"},
    {C::CannotStartZlib, "无法启动 zlib", "cannot start zlib"},
    {C::LzmaHeaderCut, "压缩数据已损坏：文件在 LZMA 头中间结束", "damaged compressed stream: the file ends inside its LZMA header"},
    {C::BadLzmaProperties, "压缩数据已损坏：LZMA 属性无效", "damaged compressed stream: its LZMA properties are not valid"},
    {C::CannotStartLzma, "无法启动 LZMA 解码器", "cannot start the LZMA decoder"},
    {C::NoMemoryToDecode, "内存不足，无法解码影片", "not enough memory to decode the movie"},
    {C::DamagedLzmaStream, "压缩数据已损坏：LZMA 数据有误", "damaged compressed stream: the LZMA data is corrupt"},
    {Num(C::NoMemoryForImage, 419430400), "内存不足，放不下它的 419430400 字节", "not enough memory for its 419430400 bytes"},
    {Num(C::NoMemoryForCompressed, 5000), "内存不足，放不下它 5000 字节的压缩数据",
     "not enough memory for its 5000 bytes of compressed data"},
    {Num(C::OverEmbeddedBudget, 2147483648ll, 536870912, 536870912),
     "没有读取：解压后有 2147483648 字节，一个影片中的内嵌影片共可占用 536870912 字节，只剩下 536870912 字节",
     "not read: its 2147483648 bytes uncompressed are more than the 536870912 bytes left of the 536870912 bytes the movies "
     "inside one movie may take"},
    {Num(C::EmbeddedTooDeep, 16), "没有读取：它在影片中嵌套超过 16 层", "not read: it lies deeper than 16 movies inside movies"},
    {Num(C::TooManyEmbeddedMovies, 4096), "没有读取：影片中的内嵌影片多于可读取的 4096 个",
     "not read: the movie holds more movies than the 4096 that are read"},
    {C::HeaderPastProbe, "文件头已损坏：超出了读取文件头的 28 字节", "damaged header: it does not fit in the 28 bytes a probe reads"},
    {C::HeaderPastEnd, "文件头已损坏：超出了影片的末尾", "damaged header: it runs past the end of the movie"},
    {C::FileShrank, "读取时文件变短了", "the file shrank while it was read"},
    {C::FileChanged, "读取时文件被改动了", "the file changed while it was read"},
    {Num(C::ReadAsFarAsFileGoes, 38, 48), "比文件头所说的短：读取了文件现有的 38 字节，文件头说有 48 字节",
     "shorter than its header says: read the 38 bytes the file holds of the 48 bytes its header says"},
    {Num(C::ReadAsFarAsStreamGoes, 41, 48), "压缩数据提前结束：读取了解出的 41 字节，文件头说有 48 字节",
     "its compressed stream ends early: read the 41 bytes it gave of the 48 bytes its header says"},
    {C::CutAtWavLimit, "WAV 文件不能超过 4 GiB，声音已截断", "cut short: a WAV file cannot be larger than 4 GiB"},
    {Num(C::TooManyFiles, 16384), "写入 16384 个文件后停止，一个影片最多写这么多：其余的声音没有写入",
     "stopped after 16384 files, the most one movie may give: its other sounds were not written"},
    {Named(C::CannotLoadLibavcodec, "libavcodec.so.59: cannot open shared object file"), "无法载入 libavcodec",
     "cannot load libavcodec"},
    {Named(C::LibavcodecLacks, "avcodec_open2"), "libavcodec 缺少 avcodec_open2", "libavcodec lacks avcodec_open2"},
    {Named(C::NoSpeechDecoder, "Nellymoser"), "libavcodec 没有 Nellymoser 解码器", "libavcodec has no Nellymoser decoder"},
    {Named(C::CannotOpenSpeechDecoder, "Speex"), "libavcodec 无法打开 Speex 解码器", "libavcodec cannot open its Speex decoder"},
    {Named(C::DamagedSpeechFrames, "Speex", 1280, 3200), "Speex 数据已损坏：3200 个采样帧中只解码出 1280 个",
     "damaged Speex data: 1280 of its 3200 sample frames could be decoded"},
    {Named(C::DamagedSpeechBlocks, "Speex", 1, 6), "Speex 数据已损坏：6 个数据块中有 1 个无法完整解码",
     "damaged Speex data: 1 of its 6 blocks could not be decoded whole"},
    {Named(C::UndecodableSpeechFrames, "Speex", 88320), "Speex 数据已损坏：88320 个采样帧一个也无法解码",
     "damaged Speex data: none of its 88320 sample frames could be decoded"},
    {Named(C::UndecodableSpeechBlocks, "Nellymoser", 25), "Nellymoser 数据已损坏：25 个数据块一个也无法解码",
     "damaged Nellymoser data: none of its 25 blocks could be decoded"},
    {C::WavTooShort, "文件太短，不是 WAV 文件", "too short for a WAV file"},
    {C::NotAWavFile, "不是 WAV 文件", "not a WAV file"},
    {C::WavHeaderCut, "WAV 文件头不完整", "the WAV header is cut short"},
    {Named(C::FirstChunkNotFormat, "\"LIST\""), "第一个数据块是 \"LIST\"，不是 \"fmt \"", "the first chunk is \"LIST\", not \"fmt \""},
    {Num(C::FormatChunkTooShort, 14), "格式块只有 14 字节（PCM 需要 16 字节）", "a format chunk of 14 bytes (PCM needs 16)"},
    {Num(C::NotIntegerPcm, 3), "采样格式 3 不是整数 PCM（格式 1）", "sample format 3 is not integer PCM (format 1)"},
    {Named(C::ChunkBeforeData, "\"LIST\""), "\"data\" 之前有一个 \"LIST\" 数据块，无法读取",
     "a \"LIST\" chunk stands before \"data\", which this reader does not take"},
    {Num(C::UnusableBitsPerSample, 0), "每个采样 0 位（只接受 1 到 32 位）", "0 bits per sample (1 to 32 are taken)"},
    {Num(C::UnusableSampleRate, 500, 1000, 768000), "采样率 500 Hz（只接受 1000 到 768000 Hz）",
     "a sample rate of 500 Hz (1000 to 768000 Hz are taken)"},
    {Num(C::UnusableChannels, 3), "3 个声道（只接受 1 或 2 个）", "3 channels (1 or 2 are taken)"},
    {Num(C::EncoderRefusesFormat, 5000), "编码器不接受这种格式（5000 Hz）", "the encoder does not take this format (5000 Hz)"},
    {Sys(C::CannotReadWav, EIO), "无法读取 WAV 文件：输入/输出错误", "cannot read the WAV file: Input/output error"},
    {Num(C::EncoderFailed, -3), "编码器出错（-3）", "the encoder failed (-3)"},
    {C::Mp3IsTheWav, "MP3 路径就是 WAV 文件本身", "the MP3 path names the WAV file itself"},
    {C::Mp3NameTaken, "这个名字已被占用", "something already stands at that name"},
    {C::Mp3NameNotAFile, "这个名字上是普通文件以外的东西", "something other than a regular file stands at that name"},
    {C::EmptyNotMp3, "是空文件，不是 MP3 文件", "empty, not an MP3 file"},
    {C::NoMpegFrames, "不是 MP3 文件：其中没有 MPEG 音频帧", "not an MP3 file: it holds no MPEG audio frames"},
    {C::NoMpegFramesAfterTag, "不是 MP3 文件：其 ID3v2 标签之后没有 MPEG 音频帧",
     "not an MP3 file: no MPEG audio frames follow its ID3v2 tag"},
    {C::NotASoundFile, "不是 WAV、MP3 或 FLAC 文件", "not a WAV, MP3 or FLAC file"},
    {Named(C::DamagedMpegAudio, "Invalid RVA mode."), "MPEG 音频已损坏，无法解码", "damaged MPEG audio, which cannot be decoded"},
    {Named(C::NotAFlacStream, "lost sync"), "不是 FLAC 流", "not a FLAC stream"},
    {Num(C::UnplayableFlacStream, 9, 44100), "这个 FLAC 流有 9 个声道，采样率 44100 Hz，无法播放",
     "a FLAC stream of 9 channels at 44100 Hz, which cannot be played"},
    {Named(C::DamagedFlacData, "FLAC__STREAM_DECODER_ABORTED"), "FLAC 数据已损坏", "damaged FLAC data"},
    {C::CannotSeekInSound, "无法在声音中定位", "cannot seek in the sound"},
    {C::NoSuchPosition, "声音中没有这个位置", "no such position in the sound"},
    {C::NoSoundOpen, "没有打开的声音", "no sound is open"},
    {C::DecodingStopped, "已停止", "stopped"},
    {Num(C::FlacRefusesFormat, 1000000, 2, 16), "FLAC 不接受这种格式（1000000 Hz，2 个声道，16 位）",
     "FLAC does not take this format (1000000 Hz, 2 channels, 16 bits)"},
    {C::FlacEncoderFailed, "FLAC 编码器出错", "the FLAC encoder failed"},
    {C::FlacNameTaken, "这个名字已被占用", "something already stands at that name"},
};

// The installed language belongs to the whole process, not to a test, so the fixture's one task is
// to undo the tests' changes to it.
class ReasonTextTest : public testing::Test {
protected:
    // Both tests end with English installed, and a failed ASSERT can leave the first one early.
    // Going back to Chinese here, rather than at the end of a test's body, covers both cases, so
    // tests that run later in the same process and expect Chinese texts still find them.
    void TearDown() override { InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex")); }
};

// Works in two passes: first that the table covers the codes, then that each row reads as expected
// in either language. Without the first, a code added without a row would go untested in silence.
TEST_F(ReasonTextTest, EveryCodeInChineseAndInEnglish) {
    // A set of the codes that have a row. It takes a repeated code once, so a second row for a
    // code, say to show another form of its text, does not upset the count of 1 below.
    std::set<ReasonCode> worded;
    for (const Row& row : kRows) worded.insert(row.reason.code);
    // Walks the enumeration by number, which needs the codes to run without gaps from 1 to
    // kLastReasonCode; a new last code has to move that constant or the loop stops short of it.
    // Value 0 is left out and needs no row. EXPECT rather than ASSERT lets one run list every code
    // that lacks a row.
    for (int code = 1; code <= static_cast<int>(kLastReasonCode); ++code)
        EXPECT_EQ(worded.count(static_cast<ReasonCode>(code)), 1u) << "code " << code << " has no row";

    // The language is the outer loop so that it is installed once for the whole table instead of
    // once a row.
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        // The result counts for English alone, whose words come from a translation that has to
        // load. If that fails, the test stops here with the one cause instead of reporting a
        // mismatch for each row. For Chinese a false result is accepted, and the comparisons below
        // decide.
        ASSERT_TRUE(InstallUiLanguage(language, QStringLiteral("sonfex")) || language == UiLanguage::Chinese);
        for (const Row& row : kRows) {
            // The English text labels a failure in both passes, so a wrong Chinese text can be
            // traced to its row too.
            SCOPED_TRACE(row.english);
            // toStdString gives UTF-8, and comparing a std::string with the literal compares
            // contents, not pointers.
            EXPECT_EQ(ReasonText(row.reason).toStdString(), language == UiLanguage::Chinese ? row.chinese : row.english);
        }
    }
}

// The common errno values in our own words, in both languages; others in the
// system's.
TEST_F(ReasonTextTest, SystemErrorsInTheWindowsLanguage) {
    // The bare error texts, without the "cannot open:" that a reason puts before them. These are
    // the same words that end the Sys rows of the table above, so a change to one of them shows in
    // both tests.
    const struct {
        int error;
        const char* chinese;
        const char* english;
    } rows[] = {
        {ENOENT, "没有那个文件或目录", "No such file or directory"},
        {EACCES, "权限不够", "Permission denied"},
        {EPERM, "不允许的操作", "Operation not permitted"},
        {ENOSPC, "设备上没有空间", "No space left on device"},
        {EFBIG, "文件过大", "File too large"},
        {EROFS, "只读文件系统", "Read-only file system"},
        {EDQUOT, "超出磁盘限额", "Disk quota exceeded"},
        {ENAMETOOLONG, "文件名过长", "File name too long"},
        {ELOOP, "符号连接的层数过多", "Too many levels of symbolic links"},
        {ENOTDIR, "不是目录", "Not a directory"},
        {EISDIR, "是一个目录", "Is a directory"},
        {EEXIST, "文件已存在", "File exists"},
        {EMFILE, "打开的文件过多", "Too many open files"},
        {ENFILE, "系统中打开的文件过多", "Too many open files in system"},
        {ENOMEM, "无法分配内存", "Cannot allocate memory"},
        {EIO, "输入/输出错误", "Input/output error"},
        {EBUSY, "设备或资源忙", "Device or resource busy"},
        {ETXTBSY, "文本文件忙", "Text file busy"},
    };
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        InstallUiLanguage(language, QStringLiteral("sonfex"));
        // EXDEV is left out of these rows on purpose: it stands for the values without words of
        // their own and is checked apart, after the loop.
        for (const auto& row : rows) {
            SCOPED_TRACE(row.english);
            EXPECT_EQ(SystemErrorText(row.error).toStdString(), language == UiLanguage::Chinese ? row.chinese : row.english);
        }
        // Only that there is some text can be asked here, because the system's wording depends on
        // the C library and its locale.
        EXPECT_FALSE(SystemErrorText(EXDEV).isEmpty());  // the system's own text
    }
}

}  // namespace
