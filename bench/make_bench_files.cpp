// Writes the movies and the WAV file that compare.sh and jobs.sh time, with
// the project's own writers: sonfex-benchgen DIR
#include <cstdio>
#include <exception>

#include "BenchFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s DIR\n  writes DIR/adpcm.swf, adpcm-cws.swf, adpcm-zws.swf, adpcm-event.swf, song.wav,\n"
                     "  and the folders jobs/ and jobs-mp3/ of 40 movies each\n",
                     argv[0]);
        return 2;
    }
    try {
        bench::WriteComparisonFiles(argv[1]);
        bench::WriteJobFolders(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
