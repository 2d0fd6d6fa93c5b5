#include "swf/SoundOutput.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "audio/WavToFlac.h"
#include "audio/WavToMp3.h"
#include "files/PosixFiles.h"

namespace {

CSoundFileWriter::Layout LayoutOf(const SoundFileInfo& info, uint64_t wavDataLimit) {
    CSoundFileWriter::Layout layout;
    // An MP3 sound, and an asset, are written as they stand; samples go into a WAV file.
    layout.container = info.isMp3 || info.origin.isAsset ? CSoundFileWriter::Container::Bytes
                                                         : CSoundFileWriter::Container::Wav;
    layout.channels = info.channels;
    layout.bitsPerSample = info.bitsPerSample;
    layout.sampleRate = info.sampleRate;
    layout.dataLimit = wavDataLimit;
    return layout;
}

}  // namespace

CSoundOutput::CSoundOutput(COutputNames& names, const SoundFileInfo& info, uint64_t wavDataLimit, std::string namePart)
    : info_(info), namePart_(std::move(namePart)), file_(LayoutOf(info, wavDataLimit)) {
    TakeNextName(names);
}

CSoundOutput::CSoundOutput(CSoundOutput&& other) noexcept
    : info_(std::move(other.info_)),
      name_(std::move(other.name_)),
      namePart_(std::move(other.namePart_)),
      file_(std::move(other.file_)),
      failure_(std::move(other.failure_)) {
    other.name_.held = false;
}

CSoundOutput& CSoundOutput::operator=(CSoundOutput&& other) noexcept {
    if (this != &other) {
        LetNameGo();
        info_ = std::move(other.info_);
        name_ = std::move(other.name_);
        other.name_.held = false;
        namePart_ = std::move(other.namePart_);
        file_ = std::move(other.file_);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

void CSoundOutput::TakeName(OutputName name) {
    LetNameGo();
    name_ = std::move(name);
    info_.path = name_.path;
    if (name_.error != 0) failure_ = Reason::System(ReasonCode::CannotWrite, name_.error);
}

void CSoundOutput::TakeNextName(COutputNames& names) {
    const char* extension = FormatExtension(info_.Format());
    TakeName(info_.origin.isSoundtrack ? names.NextSoundtrack(extension) : names.Next(extension, namePart_));
}

void CSoundOutput::LetNameGo() {
    if (name_.held) ReleaseName(name_.path);
    name_.held = false;
}

Reason CSoundOutput::Failure() const {
    if (failure_) return failure_;
    return Reason::System(ReasonCode::CannotWrite, file_.Error());
}

bool CSoundOutput::Create(WriteBuffer& buffer, bool writeBehind, MovieResult& result) {
    if (!failure_ && file_.Create(info_.path, &buffer, writeBehind)) return true;
    result.unwritten.push_back({info_.path, Failure(), UnwrittenSound::Kind::NotWritten, {}});
    Discard();
    info_.path.clear();
    return false;
}

// A WAV file whose number holds files of its twin's extension: one of them
// may be the twin an earlier run made of it (the MP3, with the conversion or
// before it was turned off; the FLAC, with FLAC files), which the encoder
// tells, once, before the file takes any name.
bool CSoundOutput::IsItsTwinStanding(const COutputNames& names) {
    const bool flac = names.TwinExtension() == ".flac";
    const std::string& wav = file_.TemporaryPath();
    const WavEncoding twin = flac ? EncodeOrRecogniseFlac(wav, name_.twins.front(), name_.twins, false)
                                  : EncodeOrRecogniseMp3(wav, name_.twins.front(), name_.twins, false);
    if (twin.kind != WavEncoding::Kind::Recognised || names.IsClaimed(twin.stamp)) return false;
    file_.Discard();
    LetNameGo();
    info_.path = twin.path;
    if (flac) {
        info_.isFlac = true;
    } else {
        info_.isMp3 = 1;
        info_.sampleCount = FramesAtRate(twin.frames, info_.sampleRate, twin.sampleRate);
        info_.sampleRate = twin.sampleRate;
    }
    info_.stamp = twin.stamp;
    info_.existing = true;
    return true;
}

bool CSoundOutput::Place(COutputNames& names) {
    for (;;) {
        // A file this run gave to another sound is that sound's.
        for (const std::string& there : name_.sameKind) {
            FileState found;
            if (!file_.SameBytesAs(there, &found) || names.IsClaimed(found)) continue;
            file_.Discard();
            LetNameGo();
            info_.path = there;
            info_.stamp = found;
            info_.existing = true;
            return true;
        }
        if (!name_.twins.empty() && IsItsTwinStanding(names)) return true;
        if (!name_.blocked && !name_.twinsBlock) {
            int error = 0;
            if (file_.Publish(info_.path, &error)) {
                LetNameGo();
                info_.stamp = file_.Stamp();
                return true;
            }
            if (error != EEXIST) {
                failure_ = Reason::System(ReasonCode::CannotWrite, error);
                return false;
            }
        }
        TakeNextName(names);
        if (failure_) return false;
    }
}

bool CSoundOutput::Finish(COutputNames& names, MovieResult& result, bool isStream) {
    if (file_.Cut()) info_.sampleCount = static_cast<uint32_t>(file_.DataBytes() / file_.FrameBytes());
    const bool quiet = isStream && (!file_.IsCreated() || (!Failed() && info_.sampleCount == 0));
    // Room in the list first: a file that took its name must be listed. The
    // room grows by halves, as a vector's own growth would: one more each
    // time would copy the whole list for every file of a movie of thousands.
    std::vector<SoundFileInfo>& produced = result.produced;
    if (!quiet && produced.size() == produced.capacity()) produced.reserve(std::max<size_t>(16, produced.size() * 3 / 2));
    if (quiet || Failed() || !file_.Close() || !Place(names)) {
        if (!quiet) result.unwritten.push_back({info_.path, Failure(), UnwrittenSound::Kind::NotWritten, {}});
        Discard();
        return false;
    }
    bool listed = false;
    try {
        result.produced.push_back(info_);  // copies the path: may run out of memory
        listed = true;
        names.Claim(info_.path, info_.stamp);
    } catch (const std::bad_alloc&) {
        // A file that took its name is listed, or gone; one that stood before stays.
        if (listed) result.produced.pop_back();
        if (!info_.existing) RemoveIfUnchanged(info_.path, info_.stamp);
        throw;
    }
    if (file_.Cut()) result.unwritten.push_back({info_.path, ReasonCode::CutAtWavLimit, UnwrittenSound::Kind::Cut, {}});
    return true;
}

void CSoundOutput::Discard() {
    file_.Discard();
    LetNameGo();
}
