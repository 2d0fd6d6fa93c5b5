#include "swf/SoundOutput.h"

#include <cerrno>

namespace {

CSoundFileWriter::Layout LayoutOf(const SoundFileInfo& info, uint64_t wavDataLimit) {
    CSoundFileWriter::Layout layout;
    layout.isWav = info.isMp3 == 0;
    layout.channels = info.channels;
    layout.bitsPerSample = info.bitsPerSample;
    layout.sampleRate = info.sampleRate;
    layout.dataLimit = wavDataLimit;
    return layout;
}

}  // namespace

CSoundOutput::CSoundOutput(COutputNames& names, const SoundFileInfo& info, uint64_t wavDataLimit)
    : info_(info), file_(LayoutOf(info, wavDataLimit)) {
    int error = 0;
    name_ = names.Next(info.isMp3 != 0, error);
    info_.path = name_.Path();
    if (error != 0) failure_ = Reason::System(ReasonCode::CannotWrite, error);
}

Reason CSoundOutput::Failure() const {
    return failure_ ? failure_ : Reason::System(ReasonCode::CannotWrite, file_.Error());
}

bool CSoundOutput::Create(WriteBuffer& buffer, bool writeBehind, MovieResult& result) {
    if (!failure_ && file_.Create(info_.path, &buffer, writeBehind)) return true;
    result.unwritten.push_back({info_.path, Failure()});
    Discard();
    info_.path.clear();
    return false;
}

bool CSoundOutput::Publish(COutputNames& names) {
    for (;;) {
        int error = 0;
        if (file_.Publish(info_.path, &error)) {
            name_.Release();
            return true;
        }
        if (error != EEXIST) {
            failure_ = Reason::System(ReasonCode::CannotWrite, error);
            return false;
        }
        name_ = names.Next(info_.isMp3 != 0, error);
        info_.path = name_.Path();
        if (error != 0) {
            failure_ = Reason::System(ReasonCode::CannotWrite, error);
            return false;
        }
    }
}

bool CSoundOutput::Finish(COutputNames& names, MovieResult& result, bool isStream) {
    if (file_.Cut()) info_.sampleCount = static_cast<uint32_t>(file_.DataBytes() / file_.FrameBytes());
    const bool quiet = isStream && (!file_.IsCreated() || (!Failed() && info_.sampleCount == 0));
    // Room in the list first: a file that took its name must be listed.
    if (!quiet) result.produced.reserve(result.produced.size() + 1);
    if (quiet || Failed() || !file_.Close() || !Publish(names)) {
        if (!quiet) result.unwritten.push_back({info_.path, Failure()});
        Discard();
        return false;
    }
    info_.stamp = file_.Stamp();
    result.produced.push_back(info_);
    if (file_.Cut()) result.unwritten.push_back({info_.path, ReasonCode::CutAtWavLimit, UnwrittenSound::Kind::Cut, {}});
    return true;
}

void CSoundOutput::Discard() {
    file_.Discard();
    name_.Release();
}
