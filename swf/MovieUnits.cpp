#include "swf/MovieUnits.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <utility>

#include "files/PosixFiles.h"
#include "swf/ParallelExtraction.h"
#include "swf/SwfFile.h"
#include "swf/WavConversion.h"

namespace {

// The share of a movie's progress that its walk makes when its WAV files are
// then encoded to MP3 or FLAC, which is most of the work.
constexpr double kWalkShare = 0.2;

// The errno of a shortage of descriptors that failed the walk (the movie
// could not be opened, a sound's file could not be made); 0 when none did.
int DescriptorShortageIn(const MovieResult& result) {
    if (const int error = DescriptorShortage(result.refusal)) return error;
    for (const UnwrittenSound& sound : result.unwritten)
        if (const int error = DescriptorShortage(sound.reason)) return error;
    return 0;
}

void RemoveListed(const MovieResult& result) {
    for (const SoundFileInfo& record : result.produced) RemoveIfUnchanged(record.path, record.stamp);
}

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

}  // namespace

struct CMovieUnits::Movie {
    MovieResult result;
    std::unique_ptr<ISoundEncodings> encodings;  // the pieces after the walk, if any
    WalkProgress walk;
    std::atomic<uint64_t> toEncode{0};  // the bytes the encodings read; 0 until the walk has made them
    std::atomic<uint64_t> encoded{0};   // of those, the bytes of the encodings done
    // The encodings, for the progress of those in hand: set once made, let
    // go before they are (both on the thread that takes the movies in).
    std::atomic<const ISoundEncodings*> inHand{nullptr};
};

CMovieUnits::CMovieUnits(std::vector<std::string> movies, const ExtractOptions& options, size_t workers)
    : paths_(std::move(movies)),
      options_(options),
      workers_(std::max<size_t>(workers, 1)),
      movies_(std::make_unique<Movie[]>(paths_.size())),
      extractors_(workers_) {}

CMovieUnits::~CMovieUnits() = default;

void CMovieUnits::Prepare(BatchJob& job, std::function<void(size_t)> before) {
    before_ = std::move(before);
    job.units = paths_.size();
    job.workers = workers_;
    job.unitsSplit = options_.toMp3 || options_.flac;
    if (workers_ > 1 && paths_.size() > 1) {
        job.chains = GroupBySoundNames(paths_, options_.outputFolder);
        job.sizes.resize(paths_.size());
        for (size_t i = 0; i < paths_.size(); ++i) job.sizes[i] = FileSize(paths_[i]);
    }
    job.work = [this](size_t i, IBatchWork& work) { Walk(i, work); };
}

// The walk writes the movie's sounds, WAV files staying WAV; their encodings
// then go to the batch as parts. Memory running out here (for the
// encodings' list) fails the movie as it would in the walk: the batch hands
// it back as kOutOfMemory, and Take removes what it wrote.
void CMovieUnits::Walk(size_t i, IBatchWork& work) {
    Movie& movie = movies_[i];
    if (before_) before_(i);
    std::unique_ptr<CSwfFile>& swf = extractors_[work.Worker()];
    if (!swf) swf = std::make_unique<CSwfFile>();
    swf->ExtractSounds(paths_[i], options_, ExtractControl{.conversionHere = false, .progress = &movie.walk});
    MovieResult result = swf->TakeResult();
    if (const int shortage = DescriptorShortageIn(result); shortage != 0 && work.RunAgainWithFewer(shortage)) {
        RemoveListed(result);
        movie.walk.walked = 0;
        return;
    }
    sounds_.fetch_add(result.produced.size(), std::memory_order_relaxed);
    movie.result = std::move(result);
    if (movie.result.Refused()) return;
    movie.encodings = WavConversionFor(options_, movie.result);
    if (!movie.encodings) return;
    const size_t count = movie.encodings->Count();
    uint64_t bytes = 0;
    for (size_t k = 0; k < count; ++k) bytes += movie.encodings->Size(k);
    movie.toEncode = std::max<uint64_t>(bytes, 1);
    movie.inHand.store(movie.encodings.get(), std::memory_order_release);
    size_t k = 0;
    try {
        for (; k < count; ++k)
            work.AddPart(movie.encodings->Size(k), [this, i, k](IBatchWork& part) { Encode(i, k, part, true); });
    } catch (const std::bad_alloc&) {
        for (; k < count; ++k) Encode(i, k, work, false);  // no memory to hand them out: here, one after the other
    }
}

void CMovieUnits::Encode(size_t i, size_t k, IBatchWork& work, bool mayRunAgain) {
    Movie& movie = movies_[i];
    const int shortage = movie.encodings->Encode(k);
    if (shortage != 0 && mayRunAgain && work.RunAgainWithFewer(shortage)) return;
    movie.encoded.fetch_add(movie.encodings->Size(k), std::memory_order_relaxed);
}

MovieResult CMovieUnits::Take(size_t i, UnitEnd end) {
    Movie& movie = movies_[i];
    MovieResult result = std::move(movie.result);
    movie.inHand.store(nullptr, std::memory_order_relaxed);
    const std::unique_ptr<ISoundEncodings> encodings = std::move(movie.encodings);
    if (end == UnitEnd::kWorked) {
        try {
            if (encodings) encodings->Apply(result);
            return result;
        } catch (const std::bad_alloc&) {
        }
    }
    // Out of memory: nothing of the movie stays, as when the walk runs out.
    if (encodings) encodings->RemoveMade();
    RemoveListed(result);
    MovieResult refused;
    refused.refusal = ReasonCode::OutOfMemory;
    return refused;
}

double CMovieUnits::Progress(size_t i) const {
    const Movie& movie = movies_[i];
    const uint64_t of = movie.walk.of.load(std::memory_order_relaxed);
    const double walked =
        of == 0 ? 0.0 : std::min(1.0, static_cast<double>(movie.walk.walked.load(std::memory_order_relaxed)) / of);
    if (!options_.toMp3 && !options_.flac) return walked;
    const uint64_t toEncode = movie.toEncode.load(std::memory_order_relaxed);
    if (toEncode == 0) return kWalkShare * walked;
    // The encodings done, and how far those in hand have come: one long
    // sound's encoding moves the bar too.
    uint64_t bytes = movie.encoded.load(std::memory_order_relaxed);
    if (const ISoundEncodings* encodings = movie.inHand.load(std::memory_order_acquire))
        bytes = std::max(bytes, encodings->BytesDone());
    const double encoded = static_cast<double>(bytes) / toEncode;
    return kWalkShare + (1 - kWalkShare) * std::min(1.0, encoded);
}
