/*
 * Copies one audio file found whole in a movie's binary data to an output of its own, without
 * decoding: the facts held with the asset fill the sound's record, then the output is created,
 * given the bytes in one piece and finished, in that order.
 */
#include "swf/AudioAssets.h"

#include "swf/FileNamePart.h"

void WriteAudioAsset(const CSwfMovie& holder, const BinaryData& asset, COutputNames& names,
                     const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                     const std::vector<uint16_t>& embeddedIn) {
    if (!asset.audio) return;
    // This file is not in the count yet, hence >=: with a limit of 3 and 3 produced, a fourth is
    // refused and the reason kept in result.
    if (result.produced.size() >= limits.files) {
        result.stopped = Reason::Numbers(ReasonCode::TooManyFiles, limits.files);
        return;
    }
    const AudioFileFacts& facts = *asset.audio;
    SoundFileInfo info;
    info.channels = facts.channels;
    info.bitsPerSample = facts.bitsPerSample;
    info.sampleRate = facts.sampleRate;
    info.sampleCount = facts.sampleFrames;
    info.isMp3 = facts.kind == AudioFileKind::Mp3 ? 1 : 0;
    info.isOgg = facts.kind == AudioFileKind::Ogg;
    info.isFlac = facts.kind == AudioFileKind::Flac;
    info.origin.isAsset = true;
    // Ogg and FLAC are marked Pcm just as WAV is; in this record only isOgg and isFlac tell them
    // apart.
    info.origin.codec = facts.kind == AudioFileKind::Mp3 ? SoundCodec::Mp3 : SoundCodec::Pcm;
    info.origin.characterId = asset.id;
    info.origin.exportNames = asset.exportNames;
    info.origin.embeddedIn = embeddedIn;
    std::string namePart;
    // front() needs a non-empty list; otherwise namePart stays empty.
    if (options.names && asset.exportNames && !asset.exportNames->empty())
        namePart = FileNamePartOf(asset.exportNames->front(), holder.Header().version);
    // A view into the image, cut at its end by Sub, so holder must outlive the Append below.
    const ByteSpan data = holder.Image().Sub(asset.offset, asset.size);
    WriteBuffer buffer;
    CSoundOutput output(names, info, limits.wavDataBytes, std::move(namePart));
    if (!output.Create(buffer, false, result)) return;
    output.Append(data.data, data.size);
    output.Finish(names, result, false);
}
