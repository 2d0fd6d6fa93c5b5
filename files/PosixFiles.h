#pragma once

// File handling shared by the movie reader, the sound export and the encoder:
// inputs that are regular files only, outputs created exclusively, and the
// system's reasons as text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/Reason.h"

// The system's text for an errno value ("No space left on device").
std::string SystemText(int error);

// Whether this many bytes of address space could be had at this moment
// (a limit such as ulimit -v leaves room for them). Nothing is kept.
bool MemoryRoomFor(size_t bytes);

// What a file of this st_mode is, in words: "a file", "a folder", "a FIFO"...
const char* FileKindText(unsigned mode);

// Opens path for reading when it is a regular file. A FIFO, device or folder
// is refused at once, without blocking on it. Returns the descriptor, or -1
// with the reason (CannotOpen with the errno, NotRegularFile with the mode).
int OpenRegularFile(const std::string& path, Reason* reason);

// Something stands at path: a file, folder, symlink (dangling or not), FIFO
// or device. An output never takes such a name.
bool FileExists(const std::string& path);

// Nothing at all stands at path: no file, folder, symlink (dangling or not),
// FIFO or device. When the answer is no because path cannot be looked at
// (a name too long, a folder missing on the way), error receives errno.
bool NameIsFree(const std::string& path, int* error = nullptr);

// Creates a new file at path for writing, never replacing or following
// anything that stands there. Returns the descriptor, or -1 with errno in
// error (EEXIST when the name was taken meanwhile).
int CreateExclusive(const std::string& path, int* error, unsigned mode = 0666);

// Writes every byte, riding over short writes and interruptions. On failure
// error receives errno.
bool WriteAll(int fd, const uint8_t* bytes, size_t count, int* error);

// Which file a name stands for, so that a file of ours is only removed while
// its name still stands for it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

FileIdentity IdentityOf(int fd);

// How a file stood when it was looked at: which file it is, its size, and
// when its bytes and its inode last changed, to the nanosecond. A file that
// is written over, truncated, replaced or removed since differs in at least
// one of them.
struct FileState {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    bool operator==(const FileState&) const = default;
};

// The state of the open file fd, or of the file path names now (links
// followed, as opening it follows them). False when it cannot be looked at.
bool FileStateOf(int fd, FileState& state);
bool FileStateAt(const std::string& path, FileState& state);

// True when both paths name the same file on disk (the same path, or links to it).
bool IsSameFile(const std::string& first, const std::string& second);

// Removes the file at path if it is still the one identified.
void RemoveIfSame(const std::string& path, const FileIdentity& identity);

// Removes the regular file at path if it is still the one this program left
// there: the same file, of the same size and modification time as in stamp
// (taken when it got its name). Its change time is not compared, since
// giving the file its name changed it. True when it did.
bool RemoveIfUnchanged(const std::string& path, const FileState& stamp);

// Removes the file that fd was created as, unless something else has taken
// its name since; then closes fd.
void DiscardCreatedFile(int fd, const std::string& path);

// Files written all or nothing: the bytes go into a new file of a fresh
// hidden name (".sonfex-....tmp") in the target's folder, which takes the
// target's name only once it is whole. The process keeps a list of the
// temporary files it has made and not yet published or discarded, so that a
// program ended by a signal can remove them.

// Creates that temporary file for target; its path goes to temporary.
// Returns the descriptor, or -1 with errno in error.
int CreateTemporaryBeside(const std::string& target, std::string& temporary, int* error);

// Gives the finished temporary file the name target. With replace, whatever
// file stands there is replaced in one step; without, nothing ever is, also
// what appeared meanwhile (the call fails with EEXIST).
bool PublishFile(const std::string& temporary, const std::string& target, bool replace, int* error);

// Gives the file at from the name to, never replacing anything that stands
// there (error EEXIST); false with errno in error.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, int* error);

// Removes a temporary file that is not to be published.
void DiscardTemporary(const std::string& temporary);

// Removes every temporary file of this process and keeps any new one from
// being made or published, for a program about to end (on a signal, or a
// closed output): the caller ends the process next. Other threads that then
// try to make or publish a temporary file wait for that end.
void AbandonTemporaryFiles();

// Names this process is about to write: an output takes its name when it is
// whole, and until then the name is held here so that no other extraction of
// this process (another job writing into the same folder) chooses it.
// ReserveName is false when the name is held already.
bool ReserveName(const std::string& path);
bool NameIsReserved(const std::string& path);
void ReleaseName(const std::string& path);

// Writes count bytes as the file at path, replacing what stands there (a
// regular file keeps its permissions) only once the new file is whole. On
// failure nothing at path has changed, no partial file is left, and error
// receives errno.
bool WriteFileReplacing(const std::string& path, const uint8_t* bytes, size_t count, int* error);

// Copies the regular file from to to, replacing what stands at to only once
// the copy is complete. On failure nothing at to has changed, no partial file
// is left, and reason (when given) says why.
bool CopyFileReplacing(const std::string& from, const std::string& to, Reason* reason = nullptr);
