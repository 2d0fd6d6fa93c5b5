// The MP3 list's WAV-to-MP3 commands: the selected WAV (and FLAC) rows or all of them
// are encoded to MP3 under the progress protocol, several at once, each row
// and its record then naming the MP3 file (which keeps the WAV's name) as
// soon as it is done. A file at the MP3 name that holds exactly the MP3 of
// the WAV (an earlier conversion's) is taken as it; a row whose MP3 name is
// taken by another file, or whose file does not encode, stays WAV and is
// reported with the reason, in the order of the rows.
#include <sys/stat.h>
#include <unistd.h>

#include "app/FailureReport.h"
#include "app/ProgressProtocol.h"
#include "app/ReasonText.h"
#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "app/SoundRowTexts.h"
#include "audio/WavToMp3.h"
#include "files/PosixFiles.h"
#include "swf/Mp3Conversion.h"
#include "swf/ParallelExtraction.h"
#include "platform/AppTitle.h"
#include "platform/FileHelpers.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

namespace {

constexpr int kFormatColumn = 2;
constexpr int kRateColumn = 4;
constexpr int kPathColumn = 7;

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

}  // namespace

// FLAC rows convert like WAV rows.
bool CSonfexDlg::IsWaveRow(int row) const {
    const QString format = m_mp3List.GetItemText(row, kFormatColumn);
    return format == QLatin1String("wave") || format == QLatin1String("flac");
}

void CSonfexDlg::OnConvertAllToMp3() {
    if (m_waveCount == 0) return;
    CWaitCursor wait;
    std::vector<int> rows;
    for (int row = 0; row < m_mp3List.GetItemCount(); ++row)
        if (IsWaveRow(row)) rows.push_back(row);
    ConvertWaveRows(rows);
}

void CSonfexDlg::OnConvertToMp3() {
    std::vector<int> rows;
    for (int row : m_mp3List.GetSelectedRows())
        if (IsWaveRow(row)) rows.push_back(row);
    if (!rows.empty()) ConvertWaveRows(rows);
}

bool CSonfexDlg::ConvertWaveRows(const std::vector<int>& rows) {
    struct Conversion {
        std::string wavPath;
        std::string mp3Path;
        WavEncoding mp3;     // what its MP3 is
        QString failure;     // why the row stays WAV; empty when it did not
    };
    std::vector<Conversion> conversions(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        conversions[i].wavPath = m_mp3List.GetItemPath(rows[i], kPathColumn);
        conversions[i].mp3Path = Mp3PathOfWav(conversions[i].wavPath);
    }
    const bool deleteWav = m_options.DelWavAfterCnv != 0;

    ProgressJob job;
    job.textFormat = tr("转换 wave 为 mp3 中 %d 共 %d...");
    job.textFormatSeveral = tr("转换 wave 为 mp3 中 %d 共 %d...", "several files in hand");
    job.count = static_cast<int>(rows.size());
    job.workers = std::max(1, m_workers);
    // Two WAV files of one name but for the extension would become one MP3
    // file: they go one after the other, in row order, as on one worker.
    // The others start the longest first.
    if (job.workers > 1 && rows.size() > 1) {
        std::vector<std::string> wavPaths;
        for (const Conversion& c : conversions) {
            wavPaths.push_back(c.wavPath);
            job.sizes.push_back(FileSize(c.wavPath));
        }
        job.chains = GroupBySoundNames(wavPaths, {});
    }
    // A file at the MP3 name (the user's own, say) is never replaced: unless
    // it is this WAV's MP3, the row fails and stays WAV. A file that could
    // not be opened for want of descriptors, while other workers held
    // theirs, is encoded again with fewer at once.
    job.work = [&conversions](int i, IBatchWork& work) {
        Conversion& c = conversions[i];
        c.mp3 = EncodeOrRecogniseMp3(c.wavPath, c.mp3Path, {}, true);
        if (c.mp3.kind == WavEncoding::Kind::Failed) {
            if (const int shortage = DescriptorShortage(c.mp3.reason); shortage != 0 && work.RunAgainWithFewer(shortage))
                return;
        }
    };
    job.done = [&](int i, UnitEnd end) {
        Conversion& c = conversions[i];
        const int row = rows[i];
        if (end == UnitEnd::kOutOfMemory) {
            c.failure = ReasonText(ReasonCode::OutOfMemory);
            return;
        }
        if (c.mp3.kind == WavEncoding::Kind::Taken) {
            c.failure = tr("同名的 mp3 文件已存在，没有替换");
            return;
        }
        if (c.mp3.kind == WavEncoding::Kind::Failed) {
            c.failure = ReasonText(c.mp3.reason);
            return;
        }
        auto* item = static_cast<SwfItem*>(m_mp3List.GetRowData(row));
        SoundFileInfo* record = nullptr;
        if (item != nullptr) {
            for (SoundFileInfo& sound : item->sounds) {
                if (sound.path == c.wavPath) {
                    record = &sound;
                    break;
                }
            }
        }
        if (record == nullptr) {
            if (c.mp3.kind == WavEncoding::Kind::Encoded) RemoveIfUnchanged(c.mp3Path, c.mp3.stamp);
            return;
        }
        if (deleteWav) unlink(c.wavPath.c_str());
        --m_waveCount;
        // The encoder may resample (5512 Hz becomes 8000 Hz): the frame count
        // follows the new rate so that the record keeps its duration.
        record->sampleCount = FramesAtRate(record->sampleCount, record->sampleRate, c.mp3.sampleRate);
        record->path = c.mp3.path;
        record->isMp3 = 1;
        record->isFlac = false;
        record->existing = c.mp3.kind == WavEncoding::Kind::Recognised;
        record->sampleRate = c.mp3.sampleRate;
        record->stamp = c.mp3.stamp;
        m_mp3List.SetItemText(row, 1, PathToText(GetFileName(c.mp3.path)));
        m_mp3List.SetItemPath(row, kPathColumn, c.mp3.path);
        m_mp3List.SetItemText(row, kFormatColumn, QStringLiteral("mp3"));
        m_mp3List.SetItemText(row, kRateColumn, SampleRateText(c.mp3.sampleRate));
    };
    RunJob(nullptr, job);

    CFailureReport failures;  // in the order of the rows
    for (const Conversion& c : conversions)
        if (!c.failure.isEmpty()) failures.Add(c.failure, PathToText(c.wavPath));
    if (!failures.IsEmpty())
        ShowMessage(this, tr("转换下面 wave 文件为 mp3 时失败。\n\n%1", nullptr, failures.Count()).arg(failures.Text()),
                    AppTitle(), MessageIcon::Warning);
    return failures.IsEmpty();
}
