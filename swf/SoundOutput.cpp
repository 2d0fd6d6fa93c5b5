#include "swf/SoundOutput.h"

#include <cerrno>

#include "files/PosixFiles.h"

namespace {

const char kCutReason[] = "cut at the 4 GiB size limit of a WAV file";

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
    int error = 0;
    TakeNextName(names, error);
    if (error != 0) failure_ = SystemText(error);
}

void CSoundOutput::TakeNextName(COutputNames& names, int& error) {
    name_ = info_.origin.isSoundtrack ? names.NextSoundtrack(info_.Format(), error) : names.Next(info_.Format(), error);
    info_.path = name_.Path();
}

std::string CSoundOutput::Failure() const {
    if (!failure_.empty()) return failure_;
    switch (file_.FlacError()) {
    case FlacFailure::OutOfMemory: return kOutOfMemory;
    case FlacFailure::Format:
        return "FLAC does not take this format (" + std::to_string(info_.sampleRate) + " Hz, " +
               std::to_string(info_.channels) + " channels, " + std::to_string(info_.bitsPerSample) + " bits)";
    case FlacFailure::Encoder: return "the FLAC encoder failed";
    case FlacFailure::Write:
    case FlacFailure::None: break;
    }
    return SystemText(file_.Error());
}

bool CSoundOutput::Create(WriteBuffer& buffer, bool writeBehind, MovieResult& result) {
    if (failure_.empty() && file_.Create(info_.path, &buffer, writeBehind)) return true;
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
            failure_ = SystemText(error);
            return false;
        }
        TakeNextName(names, error);
        if (error != 0) {
            failure_ = SystemText(error);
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
    if (file_.Cut()) result.unwritten.push_back({info_.path, kCutReason, UnwrittenSound::Kind::Cut});
    return true;
}

void CSoundOutput::Discard() {
    file_.Discard();
    name_.Release();
}
