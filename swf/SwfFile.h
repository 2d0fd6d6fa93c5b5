#pragma once

// CSwfFile: the one door the windows and the command line go through to
// read movies and extract their sounds. Behind it, each part has one job:
// the movie loader (MovieLoader.h) gives the movie's image and header; the
// tag reader (SwfTags.h) turns its tags into records; the sound extractor
// (SoundExtractor.h) writes the sounds through the writers of audio/.

#include <string>
#include <vector>

#include "swf/ExtractOptions.h"
#include "swf/MovieResult.h"
#include "swf/SoundFileInfo.h"
#include "swf/SwfHeader.h"

// What a movie's sounds are named after (STEM_001.wav): its path without the
// extension of its file name (a dot in a folder name is not an extension);
// the whole path when the name has no dot.
std::string SoundStemOf(const std::string& movie);

class CSwfFile {
public:
    explicit CSwfFile(const ExtractLimits& limits = {}) : limits_(limits) {}

    // Reads the movie's header alone into info. False when it cannot be
    // (LoadError says why), or when path or info is missing.
    bool GetHeaderInfo(const char* path, SwfHeaderInfo* info);

    // Loads the movie and writes its sounds beside it, or into the options'
    // output folder (named after the movie's file name without its
    // extension). False when the movie was refused: it could not be read,
    // it changed while it was read, or memory ran out while it was handled
    // (then nothing of it stays). The result stays here until the next
    // extraction or Reset. control: for a caller that runs the MP3 pass
    // itself, or follows the walk.
    bool ExtractSounds(const std::string& path, const ExtractOptions& options, const ExtractControl& control = {});
    const MovieResult& Result() const { return result_; }
    // The files the last extraction wrote, in the order they were finished.
    const std::vector<SoundFileInfo>& Produced() const { return result_.produced; }
    // Why the last GetHeaderInfo, ExtractSounds or FindEmbeddedMovies
    // refused the movie; none after a success.
    const Reason& Refusal() const { return result_.refusal; }
    // Hands the result over; the object is reset.
    MovieResult TakeResult();

    // Loads the movie (leniently when the options say so) and finds the
    // movies inside it (the result's embeddedMovies), writing nothing; info,
    // when given, receives what its header says.
    bool FindEmbeddedMovies(const std::string& path, SwfHeaderInfo* info = nullptr, const ExtractOptions& options = {});

    void Reset() { result_ = MovieResult{}; }

private:
    ExtractLimits limits_;
    MovieResult result_;
};

// Extracts one movie on a worker's CSwfFile and hands back what it gave,
// the CSwfFile reset for the next.
MovieResult ExtractMovie(CSwfFile& swf, const std::string& movie, const ExtractOptions& options);
