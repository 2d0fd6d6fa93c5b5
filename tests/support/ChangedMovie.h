// What the tests of a movie changed while it is read share: a movie whose
// samples change with a seed while its size does not, and running the
// program (dd, mv) that changes it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/ExtractFixture.h"

namespace extracttest {

// Two event sounds around a stream; a large one is mapped rather than read.
// The seed changes every sample, not the size.
inline testsupport::SwfWriter ChangingMovie(bool large, uint8_t seed) {
    using namespace testsupport;
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100, seed)))
        .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, true), 3675));
    for (int i = 0; i < (large ? 200 : 4); ++i) movie.Tag(kTagSoundStreamBlock, Pattern(14700, seed + i));
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100, seed + 1))).End();
    return movie;
}

// Runs a program to its end; true when it exited with 0.
inline bool RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace extracttest
