// Movies inside movies: the data of a DefineBinaryData tag (how
// ActionScript 3 games pack the movies they load with Loader.loadBytes) can
// be a whole movie, with sounds of its own. Each is read as if its bytes were
// a file of its own, and its sounds continue the numbering of the movie that
// holds it.

#include <algorithm>
#include <new>
#include <utility>

#include "swf/SwfFile.h"

namespace {

constexpr uint32_t kTagDefineBinaryData = 87;
constexpr uint32_t kBinaryDataReserved = 4;  // the reserved field after the CharacterId

// The words for a movie past the depth bound.
std::string TooDeep() {
    return "not read: it lies deeper than " + std::to_string(kMaxEmbeddingDepth) + " movies inside movies";
}

}  // namespace

// DefineBinaryData: CharacterId, 4 reserved bytes, then the data to the end
// of the tag. A definition tag: it stands on the main timeline only, so one
// inside a sprite is none. Data that only starts with a signature but is no
// movie is passed over.
void CSwfFile::OnDefineBinaryData() {
    if (spriteDepth != 0) return;
    const uint32_t id = ReadU16();
    Skip(kBinaryDataReserved);
    if (overrun) return;
    const uint32_t size = nextTagPos - pos;
    if (!IsMovie(data.get() + pos, size)) return;
    binaryMovies.push_back({static_cast<uint16_t>(id), pos, size});
}

bool CSwfFile::IsMovie(const uint8_t* bytes, size_t size) {
    // The letters first: most binary data is no movie, and needs no probe.
    if (size < 3 || (bytes[0] != 'F' && bytes[0] != 'C' && bytes[0] != 'Z') || bytes[1] != 'W' || bytes[2] != 'S') {
        return false;
    }
    if (!headerProbe) headerProbe = std::make_unique<CSwfFile>();
    return headerProbe->LoadBytes(bytes, size, true);
}

bool CSwfFile::FindEmbeddedMovies(const std::string& path, SwfHeaderInfo* info) {
    Reset();
    if (!Load(path, false)) return false;
    if (info) *info = {width, height, frameRate, frameCount, version};
    const uint32_t end = static_cast<uint32_t>(std::min<size_t>(dataSize, fileLength));
    pos = std::min(firstTagPos, end);
    for (;;) {
        readEnd = end;
        overrun = false;
        const uint32_t code = ReadTagHeader();
        if (overrun || code == 0) break;
        const uint32_t next = nextTagPos;
        readEnd = next;
        if (code == kTagDefineBinaryData) OnDefineBinaryData();
        pos = next;
    }
    const bool whole = !data.Lost();
    if (!whole) loadError = "the file shrank while it was read";
    data.reset();
    return whole;
}

void CSwfFile::ExtractEmbeddedMovies(int depth, uint64_t& budgetLeft) {
    for (const BinaryMovie& movie : binaryMovies) {
        if (depth > kMaxEmbeddingDepth) {
            embeddedReports.push_back({{movie.id}, TooDeep(), true});
            continue;
        }
        CSwfFile inner;
        inner.extractSpeech = extractSpeech;
        inner.lenient = lenient;
        inner.wavDataLimit = wavDataLimit;
        inner.embeddedBytesBudget = embeddedBytesBudget;
        inner.convertToMp3 = convertToMp3;  // its names must leave room for the MP3 pass, which runs here
        inner.decompressLimit = budgetLeft;
        if (!inner.LoadBytes(data.get() + movie.offset, movie.size, false)) {
            embeddedReports.push_back({{movie.id}, inner.LoadError(), true});
            continue;
        }
        if (!inner.data.IsBorrowed()) budgetLeft -= inner.dataSize;
        if (!inner.LoadNote().empty()) embeddedReports.push_back({{movie.id}, inner.LoadNote(), false});
        inner.stem = stem;
        inner.nextOutputNumber = nextOutputNumber;
        try {
            inner.WalkMovie();
            inner.ExtractEmbeddedMovies(depth + 1, budgetLeft);
            inner.data.reset();
            TakeEmbeddedResults(inner, movie.id);
        } catch (const std::bad_alloc&) {
            // The files the inner movie wrote and the outer one has not taken
            // yet go here, before the outer movie fails as a whole.
            inner.AbandonExtraction();
            throw;
        }
    }
}

void CSwfFile::TakeEmbeddedResults(CSwfFile& inner, uint16_t id) {
    auto within = [id](std::vector<uint16_t>& ids) { ids.insert(ids.begin(), id); };
    for (SoundFileInfo& record : inner.produced) {
        within(record.origin.embeddedIn);
        produced.push_back(std::move(record));
    }
    for (UnwrittenSound& sound : inner.unwritten) unwritten.push_back(std::move(sound));
    for (DamagedSound& sound : inner.damaged) damaged.push_back(std::move(sound));
    for (SkippedSound& sound : inner.skipped) {
        within(sound.origin.embeddedIn);
        skipped.push_back(std::move(sound));
    }
    for (EmbeddedMovieReport& report : inner.embeddedReports) {
        within(report.embeddedIn);
        embeddedReports.push_back(std::move(report));
    }
    nextOutputNumber = inner.nextOutputNumber;
    inner.produced.clear();
    inner.unwritten.clear();
    inner.damaged.clear();
    inner.skipped.clear();
    inner.embeddedReports.clear();
}
