#pragma once

// The names of a movie's sound files: "%s_%03d%s" of the stem (the movie's
// path without its extension, or the output folder and the movie's file
// name), a running number and ".wav", ".mp3" or ".flac"; and its
// soundtrack's, "%s_soundtrack%s", then "%s_soundtrack_%d%s" from 2 on. A
// name is taken only where nothing stands, and held (ReserveName) from the
// moment it is chosen until its file has it, so that no other extraction of
// this process chooses it; whoever takes a held name lets it go
// (ReleaseName).

#include <cstdint>
#include <string>

#include "swf/SoundFileInfo.h"

struct OutputName {
    std::string path;
    bool held = false;  // reserved for this extraction
    int error = 0;      // why the name cannot even be looked at; 0 when it can
};

class COutputNames {
public:
    // pairedWithMp3: every WAV file is to become an MP3 file of the same
    // name, so a number is taken only when both names are free.
    COutputNames(std::string stem, bool pairedWithMp3) : stem_(std::move(stem)), paired_(pairedWithMp3) {}

    // The next free name for a sound file of that format, held. A name that
    // cannot even be looked at (too long for the file system, a folder
    // missing) is returned as it is, unheld, with its errno.
    OutputName Next(SoundFileFormat format);
    // The same for the movie's soundtrack.
    OutputName NextSoundtrack(SoundFileFormat format);

private:
    // The first of the names made by nameOf(number), nameOf(number + 1), ...
    // that is free (with its .mp3 twin when paired); number is left after it.
    template <typename NameOf>
    OutputName NextFree(SoundFileFormat format, uint32_t& number, NameOf nameOf);

    std::string stem_;
    bool paired_;
    uint32_t nextNumber_ = 1;            // every number tried is used up
    uint32_t nextSoundtrackNumber_ = 1;  // the same for the soundtrack (1: no number)
};
