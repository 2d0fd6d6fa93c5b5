#include "swf/SoundOutput.h"

#include <cerrno>
#include <new>
#include <utility>

#include "files/PosixFiles.h"

namespace {

CSoundFileWriter::Layout LayoutOf(const SoundFileInfo& info, uint64_t wavDataLimit) {
    CSoundFileWriter::Layout layout;
    layout.container = info.isMp3 ? CSoundFileWriter::Container::Bytes
                       : info.isFlac ? CSoundFileWriter::Container::Flac
                                     : CSoundFileWriter::Container::Wav;
    layout.channels = info.channels;
    layout.bitsPerSample = info.bitsPerSample;
    layout.sampleRate = info.sampleRate;
    layout.dataLimit = wavDataLimit;
    return layout;
}

}  // namespace

CSoundOutput::CSoundOutput(COutputNames& names, const SoundFileInfo& info, uint64_t wavDataLimit)
    : info_(info), file_(LayoutOf(info, wavDataLimit)) {
    TakeNextName(names);
}

CSoundOutput::CSoundOutput(CSoundOutput&& other) noexcept
    : info_(std::move(other.info_)),
      nameHeld_(std::exchange(other.nameHeld_, false)),
      file_(std::move(other.file_)),
      failure_(std::move(other.failure_)) {}

CSoundOutput& CSoundOutput::operator=(CSoundOutput&& other) noexcept {
    if (this != &other) {
        LetNameGo();
        info_ = std::move(other.info_);
        nameHeld_ = std::exchange(other.nameHeld_, false);
        file_ = std::move(other.file_);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

void CSoundOutput::TakeName(OutputName name) {
    LetNameGo();
    info_.path = std::move(name.path);
    nameHeld_ = name.held;
    if (name.error != 0) failure_ = Reason::System(ReasonCode::CannotWrite, name.error);
}

void CSoundOutput::TakeNextName(COutputNames& names) {
    TakeName(info_.origin.isSoundtrack ? names.NextSoundtrack(info_.Format()) : names.Next(info_.Format()));
}

void CSoundOutput::LetNameGo() {
    if (nameHeld_) ReleaseName(info_.path);
    nameHeld_ = false;
}

Reason CSoundOutput::Failure() const {
    if (failure_) return failure_;
    switch (file_.FlacError()) {
    case FlacFailure::OutOfMemory: return ReasonCode::OutOfMemory;
    case FlacFailure::Format:
        return Reason::Numbers(ReasonCode::FlacRefusesFormat, info_.sampleRate, info_.channels, info_.bitsPerSample);
    case FlacFailure::Encoder: return ReasonCode::FlacEncoderFailed;
    case FlacFailure::Write:
    case FlacFailure::None: break;
    }
    return Reason::System(ReasonCode::CannotWrite, file_.Error());
}

bool CSoundOutput::Create(WriteBuffer& buffer, bool writeBehind, MovieResult& result) {
    if (!failure_ && file_.Create(info_.path, &buffer, writeBehind)) return true;
    result.unwritten.push_back({info_.path, Failure(), UnwrittenSound::Kind::NotWritten, {}});
    Discard();
    info_.path.clear();
    return false;
}

bool CSoundOutput::Publish(COutputNames& names) {
    for (;;) {
        int error = 0;
        if (file_.Publish(info_.path, &error)) {
            LetNameGo();
            return true;
        }
        if (error != EEXIST) {
            failure_ = Reason::System(ReasonCode::CannotWrite, error);
            return false;
        }
        TakeNextName(names);
        if (failure_) return false;
    }
}

bool CSoundOutput::Finish(COutputNames& names, MovieResult& result, bool isStream) {
    if (file_.Cut()) info_.sampleCount = static_cast<uint32_t>(file_.DataBytes() / file_.FrameBytes());
    const bool quiet = isStream && (!file_.IsCreated() || (!Failed() && info_.sampleCount == 0));
    // Room in the list first: a file that took its name must be listed.
    if (!quiet) result.produced.reserve(result.produced.size() + 1);
    if (quiet || Failed() || !file_.Close() || !Publish(names)) {
        if (!quiet) result.unwritten.push_back({info_.path, Failure(), UnwrittenSound::Kind::NotWritten, {}});
        Discard();
        return false;
    }
    info_.stamp = file_.Stamp();
    try {
        result.produced.push_back(info_);  // copies the path: may run out of memory
    } catch (const std::bad_alloc&) {
        RemoveIfUnchanged(info_.path, info_.stamp);  // a file that took its name is listed, or gone
        throw;
    }
    if (file_.Cut()) result.unwritten.push_back({info_.path, ReasonCode::CutAtWavLimit, UnwrittenSound::Kind::Cut, {}});
    return true;
}

void CSoundOutput::Discard() {
    file_.Discard();
    LetNameGo();
}
