#pragma once

// One sound file of an extraction: the name it is to take (held from the
// moment it is chosen), the record it is to be listed as, and its writer.
// A file whose writing failed is removed, not listed, and reported among
// the unwritten sounds with the reason; a whole one takes its name and is
// listed. A whole one that a file at its number already holds byte for byte
// (a run before wrote it), or a WAV file whose twin there (its MP3 or FLAC)
// is the one it becomes, is that file: it is removed, and the file that
// stands is listed as the sound's.

#include <cstdint>
#include <string>

#include "audio/SoundFileWriter.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"

class CSoundOutput {
public:
    CSoundOutput() = default;
    // Names the next output for the sound info describes (its format chooses
    // the extension; a soundtrack takes a soundtrack's name), with namePart
    // after its number when given. A name that
    // cannot be used keeps its reason, reported when the file is to be made.
    CSoundOutput(COutputNames& names, const SoundFileInfo& info, uint64_t wavDataLimit, std::string namePart = {});
    ~CSoundOutput() { LetNameGo(); }
    CSoundOutput(CSoundOutput&& other) noexcept;
    CSoundOutput& operator=(CSoundOutput&& other) noexcept;

    // Named, with or without a file yet (a stream's file is made at its
    // first block).
    bool IsNamed() const { return !info_.path.empty(); }
    bool IsCreated() const { return file_.IsCreated(); }
    SoundFileInfo& Info() { return info_; }
    const SoundFileInfo& Info() const { return info_; }

    // Creates the hidden file (a WAV file with its header); writeBehind for
    // a decoded sound, whose bytes cost more to make than to copy. On failure
    // the sound is reported, its name let go and the output no longer named.
    bool Create(WriteBuffer& buffer, bool writeBehind, MovieResult& result);
    // Appends bytes; false once the output takes nothing more.
    bool Append(const uint8_t* bytes, size_t count) { return !failure_ && file_.Append(bytes, count); }
    CSoundFileWriter& File() { return file_; }
    // The sound fails for a reason outside its file (its decoder, memory).
    void Fail(const Reason& reason) {
        if (!Failed()) failure_ = reason;
    }
    bool Failed() const { return failure_ || file_.Error() != 0; }
    // Neither failed nor cut.
    bool TakesMore() const { return !failure_ && file_.TakesMore(); }

    // Finishes the file: it takes its name and is listed when every write
    // succeeded (a cut sound is listed with the frames written, and reported
    // as cut); it is removed and reported otherwise. For a stream, a file
    // that got no frames is removed without a report, and one that got no
    // block never was. A file standing at its number that holds exactly its
    // bytes is listed in its place (existing); should something else keep
    // it from its number, or take the name meanwhile (another program), the
    // file takes the next number. True when listed.
    bool Finish(COutputNames& names, MovieResult& result, bool isStream);
    // Removes the file, written or not, and lets the name go.
    void Discard();

private:
    // Gives the whole file its place: a file at its number that is it, or
    // its name; false (failure_ set) when it can have neither.
    bool Place(COutputNames& names);
    // Whether one of the twins at its number (MP3 or FLAC files) is this
    // WAV file's twin: the output is then that file.
    bool IsItsTwinStanding(const COutputNames& names);
    // Takes the name given; a name held before is let go.
    void TakeName(OutputName name);
    // Takes the next free name of the output's kind.
    void TakeNextName(COutputNames& names);
    void LetNameGo();
    // The reason of the failure: its own, or the writer's.
    Reason Failure() const;

    SoundFileInfo info_;  // info_.path is the name
    OutputName name_;     // what stands at its number; name_.held while the name is reserved
    std::string namePart_;
    CSoundFileWriter file_;
    Reason failure_;  // why the sound failed outside its file; none while all went well
};
