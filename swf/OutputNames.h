#pragma once

// The names of a movie's sound files: "%s_%03d" of the stem (the movie's
// path without its extension, or the output folder and the movie's file
// name) and a running number, then, for a sound named by its export name
// when that is asked for, "_" and that name, then the extension; a
// soundtrack's "%s_soundtrack", then "%s_soundtrack_%d" from 2 on. A name is
// held (ReserveName) from the moment it is chosen until its file has it, so
// that no other extraction of this process chooses it; whoever takes a held
// name lets it go (ReleaseName).
//
// What stands at a number is looked at once, from one listing of the folder
// when the first name is asked for (the run's picture of the folder, when
// the extraction is part of a run): every STEM_NNN.EXT and STEM_NNN_NAME.EXT
// of the extensions this program writes (.wav, .mp3, .ogg, .flac). A run
// that resumes finds there the files an earlier run wrote: a file holding
// exactly what an output writes is that output's file (the output decides it
// once written, see CSoundOutput), and a WAV output's twin there (the MP3 or
// the FLAC of the same name, which a WAV file becomes after the walk) may be
// the twin an earlier run made of it. Otherwise what stands keeps an output
// from its number: its own name, and with the conversion of WAV files to MP3
// or FLAC the name of its twin (.wav and .mp3, or .wav and .flac, with the
// same stem); every name of the number when files are named by export
// names. The listing is a picture of the moment: a file that takes a name
// meanwhile still makes the output give way, when it takes its name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/ClaimedFiles.h"

#include "swf/SoundFileInfo.h"

struct OutputName {
    std::string path;
    bool held = false;  // reserved for this extraction
    int error = 0;      // why the name cannot even be looked at; 0 when it can
    // What stands at its number:
    // regular files of the output's extension, one of which may hold exactly
    // what it writes;
    std::vector<std::string> sameKind;
    // for a WAV output, regular files of its twin's extension, one of which
    // may be its twin (its MP3 or its FLAC);
    std::vector<std::string> twins;
    // something other than those twins keeps the output from the number,
    // unless one of sameKind is its file;
    bool blocked = false;
    // the twins keep it from the number unless one of them is its twin.
    bool twinsBlock = false;
};

class COutputNames {
public:
    // twinExtension: what a WAV file may become of the same name (".mp3":
    // with the conversion to MP3, on or turned off since; ".flac": with the
    // FLAC files). paired: every WAV file is to become its twin, so a number
    // is taken only when both names are free. named: some files carry a name
    // after their number, and a number is taken by any of its names. claims:
    // the files the run gave to sounds so far, which are never another
    // output's (none: the extraction is a run of its own).
    COutputNames(std::string stem, std::string twinExtension, bool paired, bool named = false,
                 std::shared_ptr<CClaimedFiles> claims = nullptr)
        : stem_(std::move(stem)),
          twin_(std::move(twinExtension)),
          paired_(paired),
          named_(named),
          claims_(std::move(claims)) {}

    // The extension of a WAV output's twin.
    const std::string& TwinExtension() const { return twin_; }

    // The file at path became a sound's (written, or found to be it).
    void Claim(const std::string& path, const FileState& file) {
        if (claims_) claims_->Claim(path, file);
    }
    // A file this run gave to a sound already.
    bool IsClaimed(const FileState& file) const { return claims_ && claims_->IsClaimed(file); }

    // The next name for an output of this extension (".wav", ".mp3", ...),
    // with namePart after the number when given (cut to fit in a file name),
    // held, with what stands at its number. A name that cannot even be
    // looked at (too long for the file system, a folder missing) is returned
    // as it is, unheld, with its errno.
    OutputName Next(std::string_view extension, std::string_view namePart = {});
    // The same for the movie's soundtrack: "STEM_soundtrack", then
    // "STEM_soundtrack_2" and on, and the extension.
    OutputName NextSoundtrack(std::string_view extension);

private:
    struct Standing {
        std::string path;
        std::string extension;
        bool regular = false;     // a regular file, not a link, folder or FIFO
        bool digitsOnly = false;  // STEM_NNN_DIGITS.EXT: another movie's (STEM_NNN.swf) unless it is the very name
    };

    std::string NameFor(uint32_t number, std::string_view extension, std::string_view namePart) const;
    // The folder's names of this stem, once; listed_ false when it cannot be
    // listed (each name is then looked at on its own, named ones not seen).
    void Look();
    // What stands at number; error receives why own cannot be looked at.
    const std::vector<Standing>& StandingAt(uint32_t number, const std::string& own, const std::string& twin,
                                            int& error);

    std::string stem_;
    std::string twin_;
    bool paired_;
    bool named_;
    std::shared_ptr<CClaimedFiles> claims_;
    uint32_t nextNumber_ = 1;            // every number tried is used up
    uint32_t nextSoundtrackNumber_ = 1;  // the same for the soundtrack (1: no number)
    bool looked_ = false;
    bool listed_ = false;
    std::unordered_map<uint32_t, std::vector<Standing>> standing_;
    std::vector<Standing> looking_;  // what StandingAt found when the folder could not be listed
};
