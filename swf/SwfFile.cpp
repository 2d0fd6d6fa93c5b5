#include "swf/SwfFile.h"

#include <new>

#include "files/PosixFiles.h"
#include "swf/MovieLoader.h"
#include "swf/SoundExtractor.h"

namespace {

// The stem of the outputs: the movie's own, or its file name in the output
// folder.
std::string OutputStem(const std::string& movie, const std::string& outputFolder) {
    const std::string stem = SoundStemOf(movie);
    if (outputFolder.empty()) return stem;
    const size_t slash = stem.rfind('/');
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    return outputFolder.back() == '/' ? outputFolder + name : outputFolder + "/" + name;
}

// The movie, read as far as it goes when the options say so.
MovieLoad LoadMovie(const std::string& path, const ExtractOptions& options) {
    LoadOptions load;
    load.lenient = options.lenient;
    return LoadMovieFile(path, load);
}

}  // namespace

std::string SoundStemOf(const std::string& movie) {
    const size_t dot = movie.find_last_of('.');
    const size_t slash = movie.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return movie;
    return movie.substr(0, dot);
}

bool CSwfFile::GetHeaderInfo(const char* path, SwfHeaderInfo* info) {
    Reset();
    if (!path || !info) {
        result_.refusal = ReasonCode::NoMovieGiven;
        return false;
    }
    try {
        HeaderProbe probe = ProbeMovieFile(path);
        if (!probe.header) {
            result_.refusal = std::move(probe.refusal);
            return false;
        }
        *info = InfoOf(*probe.header);
        return true;
    } catch (const std::bad_alloc&) {
        result_.refusal = ReasonCode::OutOfMemory;
        return false;
    }
}

// The one place where memory running out while a movie is handled becomes
// its refusal: every file the movie gave is removed (those being written go
// with the extraction's parts as they unwind), and nothing else of it is
// kept.
bool CSwfFile::ExtractSounds(const std::string& path, const ExtractOptions& options, const ExtractControl& control) {
    Reset();
    try {
        MovieLoad loaded = LoadMovie(path, options);
        if (!loaded.movie) {
            result_.refusal = std::move(loaded.refusal);
            return false;
        }
        ExtractMovieSounds(*loaded.movie, OutputStem(path, options.outputFolder), options, limits_, result_, control);
    } catch (const std::bad_alloc&) {
        for (const SoundFileInfo& record : result_.produced) {
            if (!record.existing) RemoveIfUnchanged(record.path, record.stamp);  // one that stood before stays
        }
        result_ = MovieResult{};
        result_.refusal = ReasonCode::OutOfMemory;
    }
    return !result_.Refused();
}

MovieResult CSwfFile::TakeResult() {
    MovieResult result = std::move(result_);
    Reset();
    return result;
}

bool CSwfFile::FindEmbeddedMovies(const std::string& path, SwfHeaderInfo* info, const ExtractOptions& options) {
    Reset();
    MovieLoad loaded = LoadMovie(path, options);
    if (!loaded.movie) {
        result_.refusal = std::move(loaded.refusal);
        return false;
    }
    if (info) *info = InfoOf(loaded.movie->Header());
    result_.embeddedMovies = FindBinaryMovies(*loaded.movie);
    if (loaded.movie->Lost()) {
        result_.refusal = ReasonCode::FileShrank;
        return false;
    }
    return true;
}

MovieResult ExtractMovie(CSwfFile& swf, const std::string& movie, const ExtractOptions& options) {
    swf.ExtractSounds(movie, options);
    return swf.TakeResult();
}
