/*
 * Writes a PCM WAV file or plain bytes through COutputFile. Create comes first and lays down a
 * provisional WAV header; Append, or Reserve followed by Commit, adds data; Close patches the
 * sizes and Publish gives the file its name. Both ways of adding data count into dataBytes_ and
 * stop at the same limit, and once cut_ or error_ is set TakesMore turns further data away.
 */
#include "audio/SoundFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
constexpr uint32_t kWavHeaderSize = 44;

void PutU16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
    PutU16(at, value);
    PutU16(at + 2, value >> 16);
}

}  // namespace

CSoundFileWriter::CSoundFileWriter() = default;
CSoundFileWriter::~CSoundFileWriter() = default;
CSoundFileWriter::CSoundFileWriter(CSoundFileWriter&&) noexcept = default;
CSoundFileWriter& CSoundFileWriter::operator=(CSoundFileWriter&&) noexcept = default;

CSoundFileWriter::CSoundFileWriter(const Layout& layout) : layout_(layout) {
    // 16-bit stereo gives 2 * (16 / 8) = 4. At least 1, because TakeRoom divides by it.
    if (HoldsSamples()) frameBytes_ = std::max(1u, static_cast<uint32_t>(layout_.channels) * (layout_.bitsPerSample / 8u));
}

bool CSoundFileWriter::Fail() {
    // Keeps the first error; EIO makes sure a failure never leaves Error() at 0.
    if (error_ == 0) error_ = file_.Error() != 0 ? file_.Error() : EIO;
    return false;
}

bool CSoundFileWriter::Create(const std::string& target, WriteBuffer* buffer, bool writeBehind) {
    int error = 0;
    if (!file_.Create(target, buffer, &error)) {
        error_ = error;
        return false;
    }
    file_.AllowWriteBehind(writeBehind);
    if (layout_.container != Container::Wav) return true;
    // Both size fields say 4 until Close patches them.
    const uint32_t channels = layout_.channels;
    const uint32_t bits = layout_.bitsPerSample;
    uint8_t header[kWavHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutU32(header + 4, 4);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, channels);
    PutU32(header + 24, layout_.sampleRate);
    PutU32(header + 28, channels * bits * layout_.sampleRate / 8);
    PutU16(header + 32, channels * bits / 8);
    PutU16(header + 34, bits);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    PutU32(header + 40, 4);
    return file_.Write(header, sizeof header) || Fail();
}

size_t CSoundFileWriter::TakeRoom(size_t count) {
    if (!HoldsSamples()) return count;
    // Rounded down to whole frames: a limit of 10 bytes with 4-byte frames allows 8. Data that
    // fills the room exactly does not cut the file; the next byte does.
    const uint64_t limit = std::min(layout_.dataLimit, kMaxWavDataBytes) / frameBytes_ * frameBytes_;
    const uint64_t room = limit > dataBytes_ ? limit - dataBytes_ : 0;
    if (count <= room) return count;
    cut_ = true;
    return static_cast<size_t>(room);
}

bool CSoundFileWriter::Append(const uint8_t* bytes, size_t count) {
    if (!TakesMore()) return false;
    count = TakeRoom(count);
    if (!file_.Write(bytes, count)) return Fail();
    dataBytes_ += count;
    // False on a cut even though the part that fitted was written and counted.
    return !cut_;
}

uint8_t* CSoundFileWriter::Reserve(size_t count) { return TakesMore() ? file_.Reserve(count) : nullptr; }

bool CSoundFileWriter::Commit(size_t count) {
    // Reserve does not look at the size limit, so the excess is dropped here.
    const size_t kept = TakeRoom(count);
    file_.Commit(kept);
    dataBytes_ += kept;
    return !cut_;
}

bool CSoundFileWriter::Close() {
    bool ok = true;
    if (layout_.container == Container::Wav) {
        const uint64_t size = file_.Size();
        const uint64_t largest = std::numeric_limits<uint32_t>::max();
        uint8_t field[4];
        // The RIFF size leaves out its own first 8 bytes: 1000 data bytes make a file of 1044,
        // with 1036 here and 1000 in the data field.
        PutU32(field, static_cast<uint32_t>(std::min(size - 8, largest)));
        ok = file_.Patch(4, field, sizeof field);
        PutU32(field, static_cast<uint32_t>(std::min(size - kWavHeaderSize, largest)));
        ok = ok && file_.Patch(40, field, sizeof field);
    }
    // Close stands first in the condition so that it runs even after a failed patch.
    ok = file_.Close() && ok;
    return ok || Fail();
}

bool CSoundFileWriter::Publish(const std::string& target, int* error) { return file_.Publish(target, error); }
