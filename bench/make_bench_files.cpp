// Writes the movies and the WAV file that compare.sh and jobs.sh time, with
// the project's own writers: sonfex-benchgen DIR [SET...]
#include <cstdio>
#include <cstring>
#include <exception>

#include "BenchFiles.h"
#include "SpeechFiles.h"

namespace {

// One row of the table below: the word given on the command line and the function that writes that
// set into the folder.
struct Set {
    const char* name;
    void (*write)(const std::string& dir);
};

// Rows are written in this order, whatever the order of the arguments. A name added here is
// accepted at once, but the usage text in main lists the sets by hand and must be changed too.
const Set kSets[] = {
    {"compare", bench::WriteComparisonFiles},
    {"streams", bench::WriteStreamFiles},
    {"small", bench::WriteSmallMovies},
    {"jobs", bench::WriteJobFolders},
    {"games", bench::WriteGameFolders},
    {"speech", bench::WriteSpeechFiles},
    {"time", bench::WriteSoundInTimeFiles},
};

}  // namespace

// Exits with 2 for a wrong command line, 1 when a writer throws, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s DIR [SET...]   (every set when none is named)\n"
                     "  compare: adpcm.swf, adpcm-cws.swf, adpcm-zws.swf, adpcm-event.swf, song.wav\n"
                     "  streams: mp3-stream.swf, pcm-stream.swf\n"
                     "  small:   empty-streams.swf, tiny-blocks.swf\n"
                     "  jobs:    the folders jobs/ and jobs-mp3/ of 40 movies each\n"
                     "  games:   games/f1 ... games/f6 (55 game-like movies each) and one-game.swf\n"
                     "  speech:  nelly-stream.swf, nelly-stream.flv, nelly-event.swf\n"
                     "  time:    gapped.swf, cartoon.swf, crowd.swf, crowd-at-once.swf\n",
                     argv[0]);
        return 2;
    }
    // Every name is checked before the first set is written, so a misspelt last argument leaves
    // nothing half done.
    for (int i = 2; i < argc; ++i) {
        bool known = false;
        for (const Set& set : kSets) known = known || std::strcmp(argv[i], set.name) == 0;
        if (!known) {
            std::fprintf(stderr, "%s: no set of files is called %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    try {
        // Walking the table rather than the arguments writes a set once even if it is named twice.
        for (const Set& set : kSets) {
            // argc is 2 when only DIR was given, which selects every set.
            bool wanted = argc == 2;
            for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], set.name) == 0;
            if (wanted) set.write(argv[1]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
