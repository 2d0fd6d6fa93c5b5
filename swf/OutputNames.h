#pragma once

// The names of a movie's sound files: "%s_%03d%s" of the stem (the movie's
// path without its extension, or the output folder and the movie's file
// name), a running number and ".wav", ".mp3" or ".flac"; and its
// soundtrack's, "%s_soundtrack%s", then "%s_soundtrack_%d%s" from 2 on. A
// name is taken only where nothing stands, and held (ReserveName) from the
// moment it is chosen until its file has it, so that no other extraction of
// this process chooses it.

#include <cstdint>
#include <string>

#include "swf/SoundFileInfo.h"

// A name held for an output until it goes (or Release). Moves, never copies.
class CHeldName {
public:
    CHeldName() = default;
    ~CHeldName() { Release(); }
    CHeldName(CHeldName&& other) noexcept;
    CHeldName& operator=(CHeldName&& other) noexcept;
    CHeldName(const CHeldName&) = delete;
    CHeldName& operator=(const CHeldName&) = delete;

    const std::string& Path() const { return path_; }
    // Lets the name go; the path stays known.
    void Release();

private:
    friend class COutputNames;
    CHeldName(std::string path, bool held) : path_(std::move(path)), held_(held) {}

    std::string path_;
    bool held_ = false;
};

class COutputNames {
public:
    // pairedWithMp3: every WAV file is to become an MP3 file of the same
    // name, so a number is taken only when both names are free.
    COutputNames(std::string stem, bool pairedWithMp3) : stem_(std::move(stem)), paired_(pairedWithMp3) {}

    // The next free name for a sound file of that format, held. A name
    // that cannot even be looked at (too long for the file system, a folder
    // missing) is returned as it is, unheld, with its errno in error (0
    // otherwise).
    CHeldName Next(SoundFileFormat format, int& error);
    // The same for the movie's soundtrack.
    CHeldName NextSoundtrack(SoundFileFormat format, int& error);

private:
    // The first of the names made by nameOf(1), nameOf(2), ... that is free
    // (with its .mp3 twin when paired), from number on; number is left
    // after it.
    template <typename NameOf>
    CHeldName NextFree(SoundFileFormat format, uint32_t& number, NameOf nameOf, int& error);

    std::string stem_;
    bool paired_;
    uint32_t nextNumber_ = 1;            // every number tried is used up
    uint32_t nextSoundtrackNumber_ = 1;  // the same for the soundtrack (1: no number)
};
