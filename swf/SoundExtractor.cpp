#include "swf/SoundExtractor.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "files/PosixFiles.h"
#include "swf/AdpcmDecoder.h"
#include "swf/DecodeIntoOutput.h"
#include "swf/EmbeddedMovies.h"
#include "swf/FileNamePart.h"
#include "swf/Soundtrack.h"
#include "swf/WavConversion.h"

namespace {

// Buttons one sound's cue sheet may name (a movie has a few for a sound).
constexpr size_t kMaxButtonsKept = 64;

// The starts of event sounds a movie's cue sheet keeps, all its sounds
// together: far more than any movie has (a few hundred), few enough that a
// hostile one cannot fill memory with them.
constexpr size_t kMaxStartsKept = 1 << 18;

// Silence goes to a file this many bytes at a time.
constexpr size_t kSilencePieceBytes = 64 * 1024;

uint32_t AddFrames(uint32_t total, uint64_t frames) {
    return static_cast<uint32_t>(std::min<uint64_t>(total + frames, std::numeric_limits<uint32_t>::max()));
}

SoundFileInfo DescribeSound(const SoundEncoding& flags, uint32_t sampleCount, bool isMp3) {
    SoundFileInfo info;
    info.channels = flags.isStereo ? 2 : 1;
    info.bitsPerSample = flags.is16Bit ? 16 : 8;
    info.sampleRate = flags.SampleRate();
    info.sampleCount = sampleCount;
    info.isMp3 = isMp3 ? 1 : 0;
    return info;
}

// Whole sample frames of PCM data in `bytes` bytes.
uint64_t PcmFramesHeld(size_t bytes, uint32_t channels, uint32_t bitsPerSample) {
    return bytes / (channels * (bitsPerSample / 8));
}

// The 16-bit WAV a speech sound becomes.
SoundFileInfo DescribeSpeech(const SpeechFormat& speech, uint32_t sampleCount) {
    SoundFileInfo info;
    info.channels = speech.channels;
    info.bitsPerSample = 16;
    info.sampleRate = speech.sampleRate;
    info.sampleCount = sampleCount;
    return info;
}

// Whether bytes are a movie by its header: the probe of a movie file would
// accept them. The letters first: most binary data is no movie.
bool IsMovie(ByteSpan bytes) {
    if (bytes.size < 3 || (bytes[0] != 'F' && bytes[0] != 'C' && bytes[0] != 'Z') || bytes[1] != 'W' || bytes[2] != 'S')
        return false;
    return ProbeMovieBytes(bytes).header.has_value();
}

// DefineBinaryData is a definition tag: it stands on the main timeline only,
// so one inside a sprite is none. Data that only starts with a signature but
// is no movie is passed over.
std::optional<BinaryMovie> BinaryMovieOf(const CSwfMovie& movie, const DefineBinaryDataTag& binary) {
    if (!IsMovie(binary.data)) return std::nullopt;
    return BinaryMovie{binary.id, static_cast<uint32_t>(binary.data.data - movie.Image().data),
                       static_cast<uint32_t>(binary.data.size)};
}

// The same for a movie or an audio file (by its own structure: data that
// only begins like one is none).
std::optional<BinaryData> BinaryDataOf(const CSwfMovie& movie, const DefineBinaryDataTag& binary) {
    std::optional<AudioFileFacts> audio;
    if (!IsMovie(binary.data)) {
        audio = RecogniseAudioFile({binary.data.data, binary.data.size});
        if (!audio) return std::nullopt;
    }
    BinaryData found;
    found.id = binary.id;
    found.offset = static_cast<uint32_t>(binary.data.data - movie.Image().data);
    found.size = static_cast<uint32_t>(binary.data.size);
    found.audio = audio;
    return found;
}

}  // namespace

void ExtractMovieSounds(const CSwfMovie& movie, const std::string& stem, const ExtractOptions& options,
                        const ExtractLimits& limits, MovieResult& result, const ExtractControl& control) {
    result.note = movie.Note();
    COutputNames names(stem, options.flac ? ".flac" : ".mp3", options.toMp3 || options.flac, options.names,
                       options.claims);
    std::vector<BinaryData> binaryData;
    {
        CSoundExtractor extractor(movie, names, options, limits, result);
        extractor.ReportProgressTo(control.progress);
        extractor.Walk();
        result.embeddedMovies = extractor.BinaryMovies();
        result.audioAssets = extractor.AudioAssets();
        if (options.embedded) binaryData = extractor.BinaryDataFound();
    }
    if (options.embedded && !result.stopped) {
        EmbeddedBudget budget{limits.embeddedBytes, limits.embeddedMovies};
        ExtractBinaryData(movie, binaryData, names, options, limits, result, {}, 1, budget);
    }
    // What was read of a movie that shrank while it was mapped, or that
    // another program wrote meanwhile (a mapped movie sees the new bytes, a
    // read one may hold a mix), cannot be trusted: its sounds are taken back.
    const ReasonCode untrusted = movie.Lost()                 ? ReasonCode::FileShrank
                                 : movie.ChangedSinceOpened() ? ReasonCode::FileChanged
                                                              : ReasonCode::None;
    if (untrusted != ReasonCode::None) {
        for (const SoundFileInfo& record : result.produced) {
            if (!record.existing) RemoveIfUnchanged(record.path, record.stamp);
        }
        result.produced.clear();
        result.unwritten.clear();
        result.skipped.clear();
        result.damaged.clear();
        result.embeddedReports.clear();
        result.moreRefused = {};
        result.stopped = {};
        result.refusal = untrusted;
        return;
    }
    if (!control.conversionHere) return;
    if (const std::unique_ptr<ISoundEncodings> conversion = WavConversionFor(options, result))
        ConvertWavs(*conversion, result);
}

std::vector<BinaryMovie> FindBinaryMovies(const CSwfMovie& movie) {
    std::vector<BinaryMovie> found;
    CTagReader reader(movie.Tags());
    while (const std::optional<SwfTag> tag = reader.Next()) {
        if (tag->code != TagCode::DefineBinaryData) continue;
        const TagRecord record = DecodeTag(*tag);
        if (const auto* binary = std::get_if<DefineBinaryDataTag>(&record)) {
            if (std::optional<BinaryMovie> inside = BinaryMovieOf(movie, *binary)) found.push_back(*inside);
        }
    }
    return found;
}

CSoundExtractor::CSoundExtractor(const CSwfMovie& movie, COutputNames& names, const ExtractOptions& options,
                                 const ExtractLimits& limits, MovieResult& result, std::vector<uint16_t> embeddedIn)
    : movie_(movie),
      names_(names),
      options_(options),
      limits_(limits),
      result_(result),
      embeddedIn_(std::move(embeddedIn)),
      firstProduced_(result.produced.size()),
      firstSkipped_(result.skipped.size()) {
    // Files named by export names need every name before the first file.
    if (options_.names) {
        exportNames_ = CollectExportNames(movie_);
        namesKnown_ = true;
    }
}

std::vector<BinaryMovie> CSoundExtractor::BinaryMovies() const {
    std::vector<BinaryMovie> movies;
    for (const BinaryData& data : binaryData_) {
        if (!data.audio) movies.push_back({data.id, data.offset, data.size});
    }
    return movies;
}

std::vector<AudioAsset> CSoundExtractor::AudioAssets() const {
    std::vector<AudioAsset> assets;
    for (const BinaryData& data : binaryData_) {
        if (data.audio) assets.push_back({data.id, data.offset, data.size, *data.audio});
    }
    return assets;
}

std::string CSoundExtractor::NamePartOf(uint16_t character) const {
    if (!options_.names) return {};
    const std::shared_ptr<const std::vector<std::string>> names = exportNames_.Of(character);
    if (!names || names->empty()) return {};
    return FileNamePartOf(names->front(), movie_.Header().version);
}

bool CSoundExtractor::MayWriteMore() {
    if (result_.stopped) return false;
    if (result_.produced.size() < limits_.files) return true;
    result_.stopped = Reason::Numbers(ReasonCode::TooManyFiles, limits_.files);
    return false;
}

void CSoundExtractor::Walk() {
    if (progress_) progress_->of.store(movie_.Tags().size, std::memory_order_relaxed);
    WalkTimeline(movie_.Tags(), 0, 0);
    if (progress_) progress_->walked.store(movie_.Tags().size, std::memory_order_relaxed);
    if (stream_.IsOpen()) CloseStream();
    NameExportedSounds();
    AttachCues();
    if (options_.soundtrack) WriteSoundtrack(movie_, names_, limits_, eventBuffer_, result_, embeddedIn_);
    std::vector<uint8_t>().swap(decodeBuffer_);
    streamBuffer_.Release();
    eventBuffer_.Release();
}

// The walk of one timeline stops at its End tag, or where a tag no longer
// fits in it; the next tag is always where the tag's own header says.
void CSoundExtractor::WalkTimeline(ByteSpan tags, uint16_t timeline, int depth) {
    const uint16_t enclosingTimeline = std::exchange(timeline_, timeline);
    const int enclosingDepth = std::exchange(depth_, depth);
    CTagReader reader(tags);
    WalkProgress* const progress = depth == 0 ? progress_ : nullptr;
    while (const std::optional<SwfTag> tag = reader.Next()) {
        frame_ = tag->frame;
        if (result_.stopped) break;
        if (progress && tag->body.data)
            progress->walked.store(static_cast<uint64_t>(tag->body.data - tags.data), std::memory_order_relaxed);
        // The commonest tags by far, a stream's block (whose record is its
        // body, as DecodeTag makes it) and the frame it ends (nothing to
        // do): taken straight.
        if (tag->code == TagCode::SoundStreamBlock) {
            On(SoundStreamBlockTag{tag->body});
            continue;
        }
        if (tag->code == TagCode::ShowFrame) continue;
        const TagRecord record = DecodeTag(*tag);
        std::visit([this](const auto& decoded) { On(decoded); }, record);
    }
    timeline_ = enclosingTimeline;
    depth_ = enclosingDepth;
}

CSoundOutput CSoundExtractor::MakeOutput(SoundFileInfo info, uint16_t character) {
    return CSoundOutput(names_, info, limits_.wavDataBytes, NamePartOf(character));
}

SoundOrigin CSoundExtractor::OriginOf(const SoundEncoding& flags, bool isStream) const {
    SoundOrigin origin;
    origin.codec = CodecOfFormat(flags.format);
    origin.format = flags.format;
    origin.isStream = isStream;
    origin.timeline = timeline_;
    origin.embeddedIn = embeddedIn_;
    return origin;
}

// Speech sounds are written only when asked for; otherwise they, and sounds
// of a format no decoder knows, are passed over without using a number, and
// listed as skipped.
void CSoundExtractor::On(const DefineSoundTag& sound) {
    exportNames_.Define(sound.id);
    SoundOrigin origin = OriginOf(sound.flags, false);
    origin.characterId = sound.id;
    const bool written = IsPlainCodec(origin.codec) || (options_.speech && IsSpeechCodec(origin.codec));
    if (written && !MayWriteMore()) return;
    switch (origin.codec) {
    case SoundCodec::Pcm: ExportPcmSound(sound, origin); break;
    case SoundCodec::Adpcm: ExportAdpcmSound(sound, origin); break;
    case SoundCodec::Mp3: ExportMp3Sound(sound, origin); break;
    default:
        if (options_.speech && IsSpeechCodec(origin.codec)) {
            ExportSpeechSound(sound, origin);
        } else {
            result_.skipped.push_back({origin, IsSpeechCodec(origin.codec)});
        }
        break;
    }
}

void CSoundExtractor::ExportPcmSound(const DefineSoundTag& sound, const SoundOrigin& origin) {
    SoundFileInfo info = DescribeSound(sound.flags, sound.sampleCount, false);
    info.origin = origin;
    info.sampleCount = static_cast<uint32_t>(
        std::min<uint64_t>(sound.sampleCount, PcmFramesHeld(sound.data.size, info.channels, info.bitsPerSample)));
    CSoundOutput output = MakeOutput(info, sound.id);
    if (!output.Create(eventBuffer_, false, result_)) return;
    output.Append(sound.data.data, sound.data.size);
    output.Finish(names_, result_, false);
}

void CSoundExtractor::ExportAdpcmSound(const DefineSoundTag& sound, const SoundOrigin& origin) {
    SoundFileInfo info = DescribeSound(sound.flags, sound.sampleCount, false);
    info.origin = origin;
    const uint64_t held = AdpcmFramesHeld(sound.data, info.channels, sound.flags.is16Bit);
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(sound.sampleCount, held));
    info.sampleCount = frames;
    CSoundOutput output = MakeOutput(info, sound.id);
    // A decoded sound's bytes are written behind the decoding, so the two
    // take the time of the longer; copied bytes cost less to write on the
    // thread that copied them.
    if (!output.Create(eventBuffer_, true, result_)) return;
    CSwfBitReader bits(sound.data);
    AppendAdpcm(output, bits, frames, sound.flags.isStereo, sound.flags.is16Bit, decodeBuffer_);
    output.Finish(names_, result_, false);
}

void CSoundExtractor::ExportMp3Sound(const DefineSoundTag& sound, const SoundOrigin& origin) {
    SoundFileInfo info = DescribeSound(sound.flags, sound.sampleCount, true);
    info.origin = origin;
    CSoundOutput output = MakeOutput(info, sound.id);
    if (!output.Create(eventBuffer_, false, result_)) return;
    output.Append(sound.data.data, sound.data.size);
    output.Finish(names_, result_, false);
}

// Decodes the sound data in pieces and keeps no more frames than its
// SoundSampleCount (the decoder gives whole blocks of samples).
void CSoundExtractor::ExportSpeechSound(const DefineSoundTag& sound, const SoundOrigin& origin) {
    const std::optional<SpeechFormat> speech = SpeechFormatOf(sound.flags);
    if (!speech) return;
    SoundFileInfo info = DescribeSpeech(*speech, sound.sampleCount);
    info.origin = origin;
    CSoundOutput output = MakeOutput(info, sound.id);
    CSpeechDecoder decoder;
    Reason why;
    if (!output.Failed() && !decoder.Open(speech->codec, speech->sampleRate, speech->channels, &why)) output.Fail(why);
    if (!output.Create(eventBuffer_, true, result_)) return;
    uint64_t frames = AppendDecoded(output, decoder, sound.data, sound.sampleCount);
    frames += FinishDecoding(output, decoder, sound.sampleCount - frames);
    output.Info().sampleCount = static_cast<uint32_t>(frames);
    if (decoder.OutOfMemory()) output.Fail(ReasonCode::OutOfMemory);
    // A sound nothing of which decodes is not saved: a file of no sample
    // frames would be reported as a sound written.
    if (frames == 0 && sound.sampleCount > 0 && decoder.DamagedPackets() > 0) {
        output.Fail(Reason::Named(ReasonCode::UndecodableSpeechFrames, CodecName(speech->codec), sound.sampleCount));
    }
    if (!output.Finish(names_, result_, false)) return;
    // Damage past the frames the sound declares costs it nothing.
    if (decoder.DamagedPackets() > 0 && frames < sound.sampleCount) {
        result_.damaged.push_back({output.Info().path, Reason::Named(ReasonCode::DamagedSpeechFrames, CodecName(speech->codec),
                                                                     static_cast<int64_t>(frames), sound.sampleCount)});
    }
}

void CSoundExtractor::On(const SoundStreamHeadTag& head) {
    if (stream_.IsOpen()) CloseStream();
    stream_.flags = head.stream;
    stream_.codec = CodecOfFormat(head.stream.format);
    stream_.blockSampleCount = head.blockSampleCount;
    // A stream whose format is not extracted is reported once its first
    // block shows that it holds sound.
    stream_.skipPending = false;
    const SoundCodec codec = stream_.codec;
    if (!OpenStreamOutput() && !IsPlainCodec(codec)) stream_.skipPending = !(options_.speech && IsSpeechCodec(codec));
}

// A head cut short still ends the stream before it, but opens nothing; the
// other tags cut short are passed over.
void CSoundExtractor::On(const TagError& error) {
    if (error.code != TagCode::SoundStreamHead && error.code != TagCode::SoundStreamHead2) return;
    if (stream_.IsOpen()) CloseStream();
    stream_.flags = SoundEncoding{};
    stream_.codec = SoundCodec::Pcm;
    stream_.blockSampleCount = 0;
    stream_.skipPending = false;
}

// Names the output of the stream whose head was just read: PCM, ADPCM and
// MP3 streams, and speech streams when they are asked for. The file itself
// is made when the first block comes: a stream without blocks uses its
// number but costs no file.
bool CSoundExtractor::OpenStreamOutput() {
    const SoundCodec codec = stream_.codec;
    const bool speech = options_.speech && IsSpeechCodec(codec);
    if (stream_.blockSampleCount == 0 || (!IsPlainCodec(codec) && !speech) || !MayWriteMore()) return false;
    SoundFileInfo info = speech ? DescribeSpeech(*SpeechFormatOf(stream_.flags), 0)
                                : DescribeSound(stream_.flags, 0, codec == SoundCodec::Mp3);
    info.origin = OriginOf(stream_.flags, true);
    stream_.output.emplace(MakeOutput(info, timeline_));
    return stream_.IsOpen();
}

// With the frames kept in time, the frames between two blocks that hold none
// are filled with silence first.
void CSoundExtractor::On(const SoundStreamBlockTag& block) {
    if (stream_.IsOpen()) {
        const std::optional<uint32_t> last = std::exchange(stream_.lastBlockFrame, frame_);
        if (!last) {
            auto cues = std::make_shared<SoundCues>();
            cues->startFrame = frame_;
            cues->startSeconds = SecondsOf(frame_);
            stream_.output->Info().origin.cues = std::move(cues);
        } else if (options_.timeline && frame_ > *last + 1 && stream_.output->TakesMore()) {
            FillStreamGap(frame_ - *last - 1, block.data);
        }
        WriteStreamBlock(block.data);
    } else if (stream_.skipPending) {
        stream_.skipPending = false;
        const SoundOrigin origin = OriginOf(stream_.flags, true);
        result_.skipped.push_back({origin, IsSpeechCodec(origin.codec)});
    }
}

// Appends one SoundStreamBlock. A PCM block counts the head's count whatever
// its length (movies cut the last block short, or alternate lengths around
// the count); an ADPCM block the head's count cut to the frames its bits
// hold, since only those are decoded; an MP3 block states its own count.
// Once the output has failed or is cut, blocks are passed over.
void CSoundExtractor::WriteStreamBlock(ByteSpan data) {
    CSoundOutput& output = *stream_.output;
    SoundFileInfo& info = output.Info();
    const bool speech = IsSpeechCodec(stream_.codec);
    if (!output.IsCreated()) {
        if (speech && !output.Failed()) {
            // One decoder for the whole stream: it carries its state from block to block.
            const SpeechFormat format = *SpeechFormatOf(stream_.flags);
            stream_.decoder = std::make_unique<CSpeechDecoder>();
            Reason why;
            if (!stream_.decoder->Open(format.codec, format.sampleRate, format.channels, &why)) output.Fail(why);
        }
        const bool decoded = speech || stream_.codec == SoundCodec::Adpcm;
        if (!output.Create(streamBuffer_, decoded, result_)) return;
    }
    if (!output.TakesMore()) return;
    if (speech) {
        const size_t damagedBefore = stream_.decoder->DamagedPackets();
        const uint64_t frames = AppendDecoded(output, *stream_.decoder, data, std::numeric_limits<uint32_t>::max());
        info.sampleCount = AddFrames(info.sampleCount, frames);
        ++stream_.speechBlocks;
        if (stream_.decoder->DamagedPackets() > damagedBefore) ++stream_.damagedBlocks;
        if (stream_.decoder->OutOfMemory()) output.Fail(ReasonCode::OutOfMemory);
        return;
    }
    switch (stream_.codec) {
    case SoundCodec::Mp3: {
        const std::optional<Mp3StreamBlock> mp3 = ReadMp3StreamBlock(data);
        if (!mp3) return;  // too short for SampleCount and SeekSamples
        if (output.Append(mp3->frames.data, mp3->frames.size)) info.sampleCount = AddFrames(info.sampleCount, mp3->sampleCount);
        if (options_.timeline) {
            if (!stream_.mp3Gaps) stream_.mp3Gaps = std::make_unique<CMp3GapFiller>(movie_.Header().frameRate);
            stream_.mp3Gaps->Written({mp3->frames.data, mp3->frames.size});
        }
        break;
    }
    case SoundCodec::Pcm:
        if (output.Append(data.data, data.size)) info.sampleCount = AddFrames(info.sampleCount, stream_.blockSampleCount);
        break;
    case SoundCodec::Adpcm: {
        const bool is16Bit = info.bitsPerSample == 16;
        const uint64_t held = AdpcmFramesHeld(data, info.channels, is16Bit);
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(stream_.blockSampleCount, held));
        CSwfBitReader bits(data);
        if (AppendAdpcm(output, bits, frames, info.channels == 2, is16Bit, decodeBuffer_))
            info.sampleCount = AddFrames(info.sampleCount, frames);
        break;
    }
    default: break;
    }
}

// A frame's worth of silence for each of movieFrames frames without a block,
// before the block next: frames of MP3 silence in the stream's own format,
// or zero samples (128 for 8-bit ones) at the file's rate, which its header
// declares (5512 Hz for the 5.5 kHz of a movie), so that the file stays in
// time with its own header. What is owed beyond a whole piece is carried to
// the next gap.
void CSoundExtractor::FillStreamGap(uint32_t movieFrames, ByteSpan next) {
    CSoundOutput& output = *stream_.output;
    SoundFileInfo& info = output.Info();
    if (info.isMp3) {
        const std::optional<Mp3StreamBlock> mp3 = ReadMp3StreamBlock(next);
        if (!mp3 || !stream_.mp3Gaps) return;
        std::vector<uint8_t> silence;
        const uint64_t frames = stream_.mp3Gaps->Fill(movieFrames, {mp3->frames.data, mp3->frames.size}, silence);
        if (output.Append(silence.data(), silence.size())) info.sampleCount = AddFrames(info.sampleCount, frames);
        return;
    }
    if (!stream_.silenceOwed) stream_.silenceOwed.emplace(info.sampleRate, movie_.Header().frameRate, 1);
    uint64_t frames = stream_.silenceOwed->AddMovieFrames(movieFrames);
    CSoundFileWriter& file = output.File();
    const std::vector<uint8_t> zeros(kSilencePieceBytes / file.FrameBytes() * file.FrameBytes(),
                                     info.bitsPerSample == 8 ? 0x80 : 0x00);
    const uint64_t before = file.DataBytes();
    while (frames > 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(frames, zeros.size() / file.FrameBytes()));
        if (!output.Append(zeros.data(), piece * file.FrameBytes())) break;
        frames -= piece;
    }
    info.sampleCount = AddFrames(info.sampleCount, (file.DataBytes() - before) / file.FrameBytes());
}

// Finishes the stream's file: listed when it got sample frames and every
// write succeeded, removed otherwise.
void CSoundExtractor::CloseStream() {
    CSoundOutput& output = *stream_.output;
    if (stream_.decoder) {
        const uint64_t frames = FinishDecoding(output, *stream_.decoder,
                                               std::numeric_limits<uint32_t>::max() - output.Info().sampleCount);
        output.Info().sampleCount = AddFrames(output.Info().sampleCount, frames);
        if (stream_.decoder->OutOfMemory()) output.Fail(ReasonCode::OutOfMemory);
        stream_.decoder.reset();
        // A stream nothing of which decodes is not saved.
        if (output.Info().sampleCount == 0 && stream_.damagedBlocks > 0) {
            output.Fail(Reason::Named(ReasonCode::UndecodableSpeechBlocks, CodecName(output.Info().origin.codec),
                                      stream_.speechBlocks));
        }
    }
    if (output.Finish(names_, result_, true) && stream_.damagedBlocks > 0) {
        result_.damaged.push_back({output.Info().path,
                                   Reason::Named(ReasonCode::DamagedSpeechBlocks, CodecName(output.Info().origin.codec),
                                                 stream_.damagedBlocks, stream_.speechBlocks)});
    }
    stream_.output.reset();
    stream_.speechBlocks = 0;
    stream_.damagedBlocks = 0;
    stream_.lastBlockFrame.reset();
    stream_.silenceOwed.reset();
    stream_.mp3Gaps.reset();
}

// The enclosing timeline's stream is set aside while the sprite is walked and
// resumed, with its file still open, afterwards.
void CSoundExtractor::On(const DefineSpriteTag& sprite) {
    if (depth_ >= kMaxSpriteDepth) return;
    StreamState enclosing = std::move(stream_);
    stream_ = StreamState{};
    exportNames_.Define(sprite.id);
    WalkTimeline(sprite.tags, sprite.id, depth_ + 1);
    if (stream_.IsOpen()) CloseStream();
    stream_ = std::move(enclosing);
}

// The names of characters defined before (and of the main timeline, id 0)
// are kept for the manifest of scripts; known from the start, they are not
// taken again.
void CSoundExtractor::On(const ExportNamesTag& names) {
    if (!namesKnown_) exportNames_.Add(names);
}

double CSoundExtractor::SecondsOf(uint32_t frame) const {
    return static_cast<double>(frame) * 256 / std::max<uint16_t>(movie_.Header().frameRate, 1);
}

void CSoundExtractor::On(const StartSoundTag& start) {
    if (starts_.size() >= kMaxStartsKept) return;
    starts_.push_back({start.soundId, {}, {timeline_, frame_, SecondsOf(frame_), start.info}});
}

// Known by its class name: the sound is found once the walk has all names.
void CSoundExtractor::On(const StartSound2Tag& start) {
    if (starts_.size() >= kMaxStartsKept) return;
    starts_.push_back({0, std::string(start.className), {timeline_, frame_, SecondsOf(frame_), start.info}});
}

void CSoundExtractor::On(const DefineButtonSoundTag& button) {
    for (size_t i = 0; i < button.states.size(); ++i) {
        const uint16_t id = button.states[i].soundId;
        if (id == 0) continue;
        std::vector<ButtonSound>& buttons = cues_[id].buttons;
        if (buttons.size() < kMaxButtonsKept) buttons.push_back({button.buttonId, static_cast<ButtonTransition>(i)});
    }
}

void CSoundExtractor::On(const DefineBinaryDataTag& binary) {
    if (depth_ != 0) return;
    exportNames_.Define(binary.id);
    if (std::optional<BinaryData> found = BinaryDataOf(movie_, binary)) binaryData_.push_back(std::move(*found));
}

// Gives every event sound of this movie produced or skipped its cue sheet.
// A StartSound2 names its sound by the class a SymbolClass gives it.
void CSoundExtractor::AttachCues() {
    std::unordered_map<std::string, uint16_t> idOfName;
    for (const auto& [id, names] : exportNames_.ById()) {
        if (id == 0) continue;
        for (const std::string& name : *names) idOfName.emplace(name, id);
    }
    for (StartOf& start : starts_) {
        if (!start.className.empty()) {
            const auto found = idOfName.find(start.className);
            if (found == idOfName.end()) continue;
            start.soundId = found->second;
        }
        cues_[start.soundId].starts.push_back(std::move(start.start));
    }
    starts_.clear();
    if (cues_.empty()) return;
    std::unordered_map<uint16_t, std::shared_ptr<const SoundCues>> shared;
    auto attach = [&](SoundOrigin& origin) {
        if (origin.isStream || origin.isSoundtrack) return;
        const auto found = cues_.find(origin.characterId);
        if (found == cues_.end()) return;
        std::shared_ptr<const SoundCues>& cues = shared[origin.characterId];
        if (!cues) cues = std::make_shared<const SoundCues>(std::move(found->second));
        origin.cues = cues;
    };
    for (size_t i = firstProduced_; i < result_.produced.size(); ++i) attach(result_.produced[i].origin);
    for (size_t i = firstSkipped_; i < result_.skipped.size(); ++i) attach(result_.skipped[i].origin);
    cues_.clear();
}

// Gives every produced and skipped sound of this movie the names of its
// character: the event sound itself, or the timeline a stream plays on. The
// names come after the definitions in the movie, so this runs after the walk.
void CSoundExtractor::NameExportedSounds() {
    if (exportNames_.Empty()) return;
    auto name = [this](SoundOrigin& origin) {
        if (auto names = exportNames_.Of(origin.isStream ? origin.timeline : origin.characterId)) origin.exportNames = names;
    };
    for (size_t i = firstProduced_; i < result_.produced.size(); ++i) name(result_.produced[i].origin);
    for (size_t i = firstSkipped_; i < result_.skipped.size(); ++i) name(result_.skipped[i].origin);
    for (BinaryData& data : binaryData_) data.exportNames = exportNames_.Of(data.id);
}
