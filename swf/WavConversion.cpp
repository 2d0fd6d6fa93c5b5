/*
 * Turns the WAV files listed in a movie's result into another sound format through an encoder that
 * a derived class supplies. The constructor lists the work, Encode does one piece of it and
 * touches only that piece's entry, and Apply, run once the encodings are over, writes the outcomes
 * into the result. The claims object, when there is one, is shared with the rest of the run and
 * decides who owns a file.
 */
#include "swf/WavConversion.h"

#include <algorithm>
#include <new>
#include <utility>

#include "swf/FlacConversion.h"
#include "swf/Mp3Conversion.h"

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CWavConversion::CWavConversion(const MovieResult& result, std::shared_ptr<CClaimedFiles> claims, SoundFileFormat format)
    : claims_(std::move(claims)), format_(format) {
    // The index i is kept rather than a pointer, so the produced list must keep its order until
    // Apply.
    for (size_t i = 0; i < result.produced.size(); ++i) {
        const SoundFileInfo& record = result.produced[i];
        if (record.Format() != SoundFileFormat::Wave || record.origin.isAsset) continue;
        Encoding encoding;
        encoding.record = i;
        encoding.wavPath = record.path;
        encoding.target = EncodingPathOfWav(record.path, FormatExtension(format));
        encoding.wavStamp = record.stamp;
        encoding.frameBytes = record.channels * (record.bitsPerSample / 8u);
        // Widened before multiplying so that long sounds do not wrap at 32 bits: 1000 sample
        // frames of 16-bit stereo are 1000 * 4 = 4000 bytes.
        encoding.bytes = uint64_t{record.sampleCount} * encoding.frameBytes;
        encodings_.push_back(std::move(encoding));
    }
    // Sized once, after the list is complete: atomics cannot be moved, and encoders hold pointers
    // into this array.
    framesRead_ = std::make_unique<std::atomic<uint64_t>[]>(encodings_.size());
}

uint64_t CWavConversion::BytesDone() const {
    uint64_t done = 0;
    // The cap keeps a sound from counting for more than Size gives, should more frames be read
    // than its record states.
    for (size_t k = 0; k < encodings_.size(); ++k)
        done += std::min(encodings_[k].bytes, framesRead_[k].load(std::memory_order_relaxed) * encodings_[k].frameBytes);
    return done;
}

int CWavConversion::Encode(size_t k) {
    Encoding& e = encodings_[k];
    framesRead_[k].store(0, std::memory_order_relaxed);  // from the start, when it runs again
    e.made = EncodeWav(e.wavPath, e.target, &framesRead_[k]);
    if (e.made.kind == WavEncoding::Kind::Failed) return DescriptorShortage(e.made.reason);
    if (e.made.kind == WavEncoding::Kind::Recognised && claims_ && !claims_->ClaimIfFree(e.made.path, e.made.stamp)) {
        // A file this run gave to another sound is that sound's.
        e.made.kind = WavEncoding::Kind::Taken;
        e.made.reason = NameTaken();
        e.made.path.clear();
        return 0;
    }
    if (!e.made.Stands()) return 0;
    // Claimed before the WAV goes, so that the new file already has its owner by then. A
    // recognised file was claimed above.
    if (claims_ && e.made.kind == WavEncoding::Kind::Encoded) claims_->Claim(e.made.path, e.made.stamp);
    RemoveIfUnchanged(e.wavPath, e.wavStamp);
    return 0;
}

void CWavConversion::Apply(MovieResult& result) {
    for (Encoding& e : encodings_) {
        SoundFileInfo& record = result.produced[e.record];
        if (!e.made.Stands()) {
            // The sound is the WAV file that stays; the reason names the file it could not become.
            result.unwritten.push_back(
                {record.path, e.made.reason, UnwrittenSound::Kind::NotConverted, FileNameOf(e.target), format_});
            continue;
        }
        // The old path is kept because the lists below still refer to the sound by it.
        const std::string wavPath = std::exchange(record.path, e.made.path);
        record.stamp = e.made.stamp;
        record.existing = e.made.kind == WavEncoding::Kind::Recognised;
        Become(record, e.made);
        // From here on RemoveMade spares the file, since a record names it.
        e.applied = true;
        for (UnwrittenSound& sound : result.unwritten) {
            if (sound.path == wavPath) sound.path = record.path;  // a cut sound is cut in its encoding too
        }
        for (DamagedSound& sound : result.damaged) {
            if (sound.path == wavPath) sound.path = record.path;
        }
    }
}

void CWavConversion::RemoveMade() {
    for (const Encoding& e : encodings_)
        if (e.made.kind == WavEncoding::Kind::Encoded && !e.applied) RemoveIfUnchanged(e.made.path, e.made.stamp);
}

std::unique_ptr<ISoundEncodings> WavConversionFor(const ExtractOptions& options, const MovieResult& result) {
    // MP3 wins when both options are set.
    if (options.toMp3) return std::make_unique<CMp3Pass>(result, options.claims);
    if (options.flac) return std::make_unique<CFlacPass>(result, options.claims);
    return nullptr;
}

void ConvertWavs(ISoundEncodings& conversion, MovieResult& result) {
    for (size_t k = 0; k < conversion.Count(); ++k) conversion.Encode(k);
    try {
        conversion.Apply(result);
    } catch (const std::bad_alloc&) {
        // Encodings already applied keep their files.
        conversion.RemoveMade();
        throw;
    }
}
