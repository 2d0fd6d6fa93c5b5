/*
 * Turns a Reason, which is a code with an errno value, a name and some numbers, into words for the
 * user. ReasonText first prepares the system's words and the name, then picks a sentence by code
 * and fills its placeholders; what each number means depends on the code alone. SystemErrorText
 * prefers a table of translatable words and falls back on the system's own. No state is kept, and
 * each text is looked up in the translations at the time of the call.
 */
#include "app/ReasonText.h"

#include <sys/stat.h>

#include <cerrno>

#include <QCoreApplication>
#include <QStringList>

#include "files/PosixFiles.h"

namespace {

// The context must be the same "Reason" that the QT_TRANSLATE_NOOP marks carry, or the lookup
// finds no translation and returns the source text. n selects a plural form, and -1 means none.
// BytesText passes just 1 or 2 for it, so a 64-bit count need not fit an int; the real count goes
// in through arg.
QString Tr(const char* text, int n = -1) { return QCoreApplication::translate("Reason", text, nullptr, n); }

// words is the untranslated source text. The table is static and can be built before a translator
// is installed, so translation waits until SystemErrorText finds the row.
struct ErrnoWords {
    int error;
    const char* words;
};

// The order of rows does not matter as long as each error stands once: the search takes the first
// match.
const ErrnoWords kErrnoWords[] = {
    {ENOENT, QT_TRANSLATE_NOOP("Reason", "没有那个文件或目录")},
    {EACCES, QT_TRANSLATE_NOOP("Reason", "权限不够")},
    {EPERM, QT_TRANSLATE_NOOP("Reason", "不允许的操作")},
    {ENOSPC, QT_TRANSLATE_NOOP("Reason", "设备上没有空间")},
    {EFBIG, QT_TRANSLATE_NOOP("Reason", "文件过大")},
    {EROFS, QT_TRANSLATE_NOOP("Reason", "只读文件系统")},
    {EDQUOT, QT_TRANSLATE_NOOP("Reason", "超出磁盘限额")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("Reason", "文件名过长")},
    {ELOOP, QT_TRANSLATE_NOOP("Reason", "符号连接的层数过多")},
    {ENOTDIR, QT_TRANSLATE_NOOP("Reason", "不是目录")},
    {EISDIR, QT_TRANSLATE_NOOP("Reason", "是一个目录")},
    {EEXIST, QT_TRANSLATE_NOOP("Reason", "文件已存在")},
    {EMFILE, QT_TRANSLATE_NOOP("Reason", "打开的文件过多")},
    {ENFILE, QT_TRANSLATE_NOOP("Reason", "系统中打开的文件过多")},
    {ENOMEM, QT_TRANSLATE_NOOP("Reason", "无法分配内存")},
    {EIO, QT_TRANSLATE_NOOP("Reason", "输入/输出错误")},
    {EBUSY, QT_TRANSLATE_NOOP("Reason", "设备或资源忙")},
    {ETXTBSY, QT_TRANSLATE_NOOP("Reason", "文本文件忙")},
};

// "1 byte", "25 bytes".
QString BytesText(int64_t count) { return Tr(QT_TRANSLATE_N_NOOP("Reason", "%1 字节"), count == 1 ? 1 : 2).arg(count); }

// What stands at a name that is not a regular file.
QString KindText(int64_t mode) {
    // The mode travels as a 64-bit number in the reason and goes back to mode_t for the S_IS
    // tests.
    const mode_t kind = static_cast<mode_t>(mode);
    if (S_ISDIR(kind)) return Tr(QT_TRANSLATE_NOOP("Reason", "文件夹"));
    // A link shows up here only if the mode came from a call that does not follow links, as lstat
    // does.
    if (S_ISLNK(kind)) return Tr(QT_TRANSLATE_NOOP("Reason", "符号链接"));
    if (S_ISFIFO(kind)) return Tr(QT_TRANSLATE_NOOP("Reason", "命名管道"));
    if (S_ISCHR(kind)) return Tr(QT_TRANSLATE_NOOP("Reason", "字符设备"));
    if (S_ISBLK(kind)) return Tr(QT_TRANSLATE_NOOP("Reason", "块设备"));
    if (S_ISSOCK(kind)) return Tr(QT_TRANSLATE_NOOP("Reason", "套接字"));
    // Any mode that matched no test ends here, a regular file's included.
    return Tr(QT_TRANSLATE_NOOP("Reason", "不是文件的东西"));
}

}  // namespace

// An error outside the table gets the system's message, decoded from the locale's encoding and not
// passed through the translations.
QString SystemErrorText(int error) {
    for (const ErrnoWords& known : kErrnoWords) {
        if (known.error == error) return Tr(known.words);
    }
    return QString::fromLocal8Bit(SystemText(error));
}

// One line for each reason, in the order given. An empty list gives an empty string, and a reason
// of code None leaves a blank line.
QString ReasonsText(const std::vector<Reason>& reasons) {
    QStringList lines;
    for (const Reason& reason : reasons) lines << ReasonText(reason);
    return lines.join('\n');
}

QString ReasonText(const Reason& reason) {
    const auto& n = reason.numbers;
    // Worked out for every code, though only some sentences use it.
    const QString system = SystemErrorText(reason.error);
    // Bytes that are not valid UTF-8 become replacement characters, so a name taken from a damaged
    // file still gives a text.
    const QString name = QString::fromUtf8(reason.name);
    // There is no default case: a code added without a case here ends at the empty text below the
    // switch.
    switch (reason.code) {
    case ReasonCode::None: return {};
    // With ENOENT this reads "无法打开：没有那个文件或目录".
    case ReasonCode::CannotOpen: return Tr(QT_TRANSLATE_NOOP("Reason", "无法打开：%1")).arg(system);
    // Here the number is a file mode, not a count: a folder's mode gives "不是普通文件（而是文件夹）".
    case ReasonCode::NotRegularFile: return Tr(QT_TRANSLATE_NOOP("Reason", "不是普通文件（而是%1）")).arg(KindText(n[0]));
    case ReasonCode::CannotRead: return Tr(QT_TRANSLATE_NOOP("Reason", "无法读取：%1")).arg(system);
    case ReasonCode::CannotWrite: return Tr(QT_TRANSLATE_NOOP("Reason", "无法写入：%1")).arg(system);
    case ReasonCode::SystemError: return system;
    case ReasonCode::OutOfMemory: return Tr(QT_TRANSLATE_NOOP("Reason", "内存不足"));
    case ReasonCode::CannotOpenFolder: return Tr(QT_TRANSLATE_NOOP("Reason", "无法打开文件夹：%1")).arg(system);
    case ReasonCode::CannotReadFolder: return Tr(QT_TRANSLATE_NOOP("Reason", "无法读取文件夹：%1")).arg(system);
    case ReasonCode::CannotLookAtEntry: return Tr(QT_TRANSLATE_NOOP("Reason", "无法查看：%1")).arg(system);
    case ReasonCode::NoMovieGiven: return Tr(QT_TRANSLATE_NOOP("Reason", "没有给出影片"));
    case ReasonCode::NotAMovie: return Tr(QT_TRANSLATE_NOOP("Reason", "不是 SWF 影片"));
    case ReasonCode::LengthBelowMinimum:
        return Tr(QT_TRANSLATE_NOOP("Reason", "不是 SWF 影片：文件头给出的长度只有 %1")).arg(BytesText(n[0]));
    case ReasonCode::TooShortForHeader:
        return Tr(QT_TRANSLATE_NOOP("Reason", "文件太短，容不下影片的文件头：只有 %1")).arg(BytesText(n[0]));
    // First what there is, then what the header claims: 900 and 1000 give "文件有 900 字节，文件头说有 1000
    // 字节". The two-argument arg fills both places in one pass.
    case ReasonCode::ShorterThanHeader:
        return Tr(QT_TRANSLATE_NOOP("Reason", "比文件头所说的短：文件有 %1，文件头说有 %2"))
            .arg(BytesText(n[0]), BytesText(n[1]));
    // The first number is the size of the compressed data, the second the unpacked length the
    // header gives.
    case ReasonCode::CompressedDataTooShort:
        return Tr(QT_TRANSLATE_NOOP("Reason", "比文件头所说的短：%1的压缩数据解不出文件头所说的 %2"))
            .arg(BytesText(n[0]), BytesText(n[1]));
    case ReasonCode::CompressedDataTooLong: return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据已损坏：超过 4 GiB"));
    case ReasonCode::StreamEndsEarly:
        return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据已损坏：只解出 %1，文件头说有 %2"))
            .arg(BytesText(n[0]), BytesText(n[1]));
    case ReasonCode::DamagedZlibStream: return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据已损坏"));
    case ReasonCode::CannotStartZlib: return Tr(QT_TRANSLATE_NOOP("Reason", "无法启动 zlib"));
    case ReasonCode::LzmaHeaderCut: return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据已损坏：文件在 LZMA 头中间结束"));
    case ReasonCode::BadLzmaProperties: return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据已损坏：LZMA 属性无效"));
    case ReasonCode::CannotStartLzma: return Tr(QT_TRANSLATE_NOOP("Reason", "无法启动 LZMA 解码器"));
    case ReasonCode::NoMemoryToDecode: return Tr(QT_TRANSLATE_NOOP("Reason", "内存不足，无法解码影片"));
    case ReasonCode::DamagedLzmaStream: return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据已损坏：LZMA 数据有误"));
    case ReasonCode::NoMemoryForImage:
        return Tr(QT_TRANSLATE_NOOP("Reason", "内存不足，放不下它的 %1")).arg(BytesText(n[0]));
    case ReasonCode::NoMemoryForCompressed:
        return Tr(QT_TRANSLATE_NOOP("Reason", "内存不足，放不下它 %1的压缩数据")).arg(BytesText(n[0]));
    // The numbers are the unpacked size, what is left of the budget and the whole budget, but the
    // sentence names the whole before the rest. With 50, 20 and 100 it says that the movie unpacks
    // to 50, that all may take 100 and that 20 are left.
    case ReasonCode::OverEmbeddedBudget:
        return Tr(QT_TRANSLATE_NOOP("Reason", "没有读取：解压后有 %1，一个影片中的内嵌影片共可占用 %3，只剩下 %2"))
            .arg(BytesText(n[0]), BytesText(n[1]), BytesText(n[2]));
    // The number is the limit that was passed, not the depth reached.
    case ReasonCode::EmbeddedTooDeep:
        return Tr(QT_TRANSLATE_NOOP("Reason", "没有读取：它在影片中嵌套超过 %1 层")).arg(n[0]);
    case ReasonCode::TooManyEmbeddedMovies:
        return Tr(QT_TRANSLATE_NOOP("Reason", "没有读取：影片中的内嵌影片多于可读取的 %1 个")).arg(n[0]);
    // The 28 is part of the words and not taken from the reason, so it must change along with the
    // size of the probe.
    case ReasonCode::HeaderPastProbe:
        return Tr(QT_TRANSLATE_NOOP("Reason", "文件头已损坏：超出了读取文件头的 28 字节"));
    case ReasonCode::HeaderPastEnd: return Tr(QT_TRANSLATE_NOOP("Reason", "文件头已损坏：超出了影片的末尾"));
    case ReasonCode::FileShrank: return Tr(QT_TRANSLATE_NOOP("Reason", "读取时文件变短了"));
    case ReasonCode::FileChanged: return Tr(QT_TRANSLATE_NOOP("Reason", "读取时文件被改动了"));
    // Unlike ShorterThanHeader, this tells that the bytes present were read; the first number is
    // how many.
    case ReasonCode::ReadAsFarAsFileGoes:
        return Tr(QT_TRANSLATE_NOOP("Reason", "比文件头所说的短：读取了文件现有的 %1，文件头说有 %2"))
            .arg(BytesText(n[0]), BytesText(n[1]));
    case ReasonCode::ReadAsFarAsStreamGoes:
        return Tr(QT_TRANSLATE_NOOP("Reason", "压缩数据提前结束：读取了解出的 %1，文件头说有 %2"))
            .arg(BytesText(n[0]), BytesText(n[1]));
    case ReasonCode::CutAtWavLimit: return Tr(QT_TRANSLATE_NOOP("Reason", "WAV 文件不能超过 4 GiB，声音已截断"));
    case ReasonCode::TooManyFiles:
        return Tr(QT_TRANSLATE_NOOP("Reason", "写入 %1 个文件后停止，一个影片最多写这么多：其余的声音没有写入")).arg(n[0]);
    case ReasonCode::CannotLoadLibavcodec: return Tr(QT_TRANSLATE_NOOP("Reason", "无法载入 libavcodec"));
    case ReasonCode::LibavcodecLacks: return Tr(QT_TRANSLATE_NOOP("Reason", "libavcodec 缺少 %1")).arg(name);
    case ReasonCode::NoSpeechDecoder: return Tr(QT_TRANSLATE_NOOP("Reason", "libavcodec 没有 %1 解码器")).arg(name);
    case ReasonCode::CannotOpenSpeechDecoder:
        return Tr(QT_TRANSLATE_NOOP("Reason", "libavcodec 无法打开 %1 解码器")).arg(name);
    // The numbers are the frames decoded and the frames in all, and the sentence puts the total
    // first: 300 and 480 give "480 个采样帧中只解码出 300 个". They become strings because the arg that
    // fills several places at once takes strings, and filling at once keeps a "%2" inside the name
    // from being replaced.
    case ReasonCode::DamagedSpeechFrames:
        return Tr(QT_TRANSLATE_NOOP("Reason", "%1 数据已损坏：%3 个采样帧中只解码出 %2 个"))
            .arg(name, QString::number(n[0]), QString::number(n[1]));
    // Here the first number counts the blocks that failed, where the case for frames counts those
    // that decoded: 3 and 40 mean that 3 of 40 blocks are bad.
    case ReasonCode::DamagedSpeechBlocks:
        return Tr(QT_TRANSLATE_NOOP("Reason", "%1 数据已损坏：%3 个数据块中有 %2 个无法完整解码"))
            .arg(name, QString::number(n[0]), QString::number(n[1]));
    // Nothing was decoded, so the one number is the total.
    case ReasonCode::UndecodableSpeechFrames:
        return Tr(QT_TRANSLATE_NOOP("Reason", "%1 数据已损坏：%2 个采样帧一个也无法解码")).arg(name, QString::number(n[0]));
    case ReasonCode::UndecodableSpeechBlocks:
        return Tr(QT_TRANSLATE_NOOP("Reason", "%1 数据已损坏：%2 个数据块一个也无法解码")).arg(name, QString::number(n[0]));
    case ReasonCode::WavTooShort: return Tr(QT_TRANSLATE_NOOP("Reason", "文件太短，不是 WAV 文件"));
    case ReasonCode::NotAWavFile: return Tr(QT_TRANSLATE_NOOP("Reason", "不是 WAV 文件"));
    case ReasonCode::WavHeaderCut: return Tr(QT_TRANSLATE_NOOP("Reason", "WAV 文件头不完整"));
    case ReasonCode::FirstChunkNotFormat:
        return Tr(QT_TRANSLATE_NOOP("Reason", "第一个数据块是 %1，不是 \"fmt \"")).arg(name);
    case ReasonCode::FormatChunkTooShort:
        return Tr(QT_TRANSLATE_NOOP("Reason", "格式块只有 %1 字节（PCM 需要 16 字节）")).arg(n[0]);
    case ReasonCode::NotIntegerPcm:
        return Tr(QT_TRANSLATE_NOOP("Reason", "采样格式 %1 不是整数 PCM（格式 1）")).arg(n[0]);
    case ReasonCode::ChunkBeforeData:
        return Tr(QT_TRANSLATE_NOOP("Reason", "\"data\" 之前有一个 %1 数据块，无法读取")).arg(name);
    // The limits 1 and 32 stand in the words, so a change of the accepted range needs a change
    // here and in the translations.
    case ReasonCode::UnusableBitsPerSample:
        return Tr(QT_TRANSLATE_NOOP("Reason", "每个采样 %1 位（只接受 1 到 32 位）")).arg(n[0]);
    // The rate comes first, then the lowest and highest accepted. Chained arg calls work here
    // because each fills the lowest placeholder left and plain digits bring in no new one.
    case ReasonCode::UnusableSampleRate:
        return Tr(QT_TRANSLATE_NOOP("Reason", "采样率 %1 Hz（只接受 %2 到 %3 Hz）")).arg(n[0]).arg(n[1]).arg(n[2]);
    case ReasonCode::UnusableChannels: return Tr(QT_TRANSLATE_NOOP("Reason", "%1 个声道（只接受 1 或 2 个）")).arg(n[0]);
    case ReasonCode::EncoderRefusesFormat:
        return Tr(QT_TRANSLATE_NOOP("Reason", "编码器不接受这种格式（%1 Hz）")).arg(n[0]);
    // An error of 0 means that the system gave no cause, so the sentence ends without one.
    case ReasonCode::CannotReadWav:
        return reason.error ? Tr(QT_TRANSLATE_NOOP("Reason", "无法读取 WAV 文件：%1")).arg(system)
                            : Tr(QT_TRANSLATE_NOOP("Reason", "无法读取 WAV 文件"));
    // The number is the encoder's own error code, shown as it is.
    case ReasonCode::EncoderFailed: return Tr(QT_TRANSLATE_NOOP("Reason", "编码器出错（%1）")).arg(n[0]);
    case ReasonCode::Mp3IsTheWav: return Tr(QT_TRANSLATE_NOOP("Reason", "MP3 路径就是 WAV 文件本身"));
    case ReasonCode::Mp3NameTaken: return Tr(QT_TRANSLATE_NOOP("Reason", "这个名字已被占用"));
    case ReasonCode::Mp3NameNotAFile: return Tr(QT_TRANSLATE_NOOP("Reason", "这个名字上是普通文件以外的东西"));
    case ReasonCode::EmptyNotMp3: return Tr(QT_TRANSLATE_NOOP("Reason", "是空文件，不是 MP3 文件"));
    case ReasonCode::NoMpegFrames: return Tr(QT_TRANSLATE_NOOP("Reason", "不是 MP3 文件：其中没有 MPEG 音频帧"));
    case ReasonCode::NoMpegFramesAfterTag:
        return Tr(QT_TRANSLATE_NOOP("Reason", "不是 MP3 文件：其 ID3v2 标签之后没有 MPEG 音频帧"));
    // The decoders' own words are English: the window leaves them out.
    case ReasonCode::NotASoundFile: return Tr(QT_TRANSLATE_NOOP("Reason", "不是 WAV、MP3 或 FLAC 文件"));
    case ReasonCode::DamagedMpegAudio: return Tr(QT_TRANSLATE_NOOP("Reason", "MPEG 音频已损坏，无法解码"));
    case ReasonCode::NotAFlacStream: return Tr(QT_TRANSLATE_NOOP("Reason", "不是 FLAC 流"));
    // The channels come first, then the rate.
    case ReasonCode::UnplayableFlacStream:
        return Tr(QT_TRANSLATE_NOOP("Reason", "这个 FLAC 流有 %1 个声道，采样率 %2 Hz，无法播放")).arg(n[0]).arg(n[1]);
    case ReasonCode::DamagedFlacData: return Tr(QT_TRANSLATE_NOOP("Reason", "FLAC 数据已损坏"));
    case ReasonCode::CannotSeekInSound: return Tr(QT_TRANSLATE_NOOP("Reason", "无法在声音中定位"));
    case ReasonCode::NoSuchPosition: return Tr(QT_TRANSLATE_NOOP("Reason", "声音中没有这个位置"));
    case ReasonCode::NoSoundOpen: return Tr(QT_TRANSLATE_NOOP("Reason", "没有打开的声音"));
    case ReasonCode::DecodingStopped: return Tr(QT_TRANSLATE_NOOP("Reason", "已停止"));
    // The order is rate, channels, bits: 96000, 2 and 24 give "96000 Hz，2 个声道，24 位".
    case ReasonCode::FlacRefusesFormat:
        return Tr(QT_TRANSLATE_NOOP("Reason", "FLAC 不接受这种格式（%1 Hz，%2 个声道，%3 位）")).arg(n[0]).arg(n[1]).arg(n[2]);
    case ReasonCode::FlacEncoderFailed: return Tr(QT_TRANSLATE_NOOP("Reason", "FLAC 编码器出错"));
    // The same words as for Mp3NameTaken, in the same context, so one translation serves both.
    case ReasonCode::FlacNameTaken: return Tr(QT_TRANSLATE_NOOP("Reason", "这个名字已被占用"));
    }
    // Reached only by a code value that has no case above.
    return {};
}
