/*
 * Runs the chosen movies one by one: read, check, extract, write, with the outcome told through
 * the host. A refused movie is skipped, while a read or write error ends the batch without the
 * completion message. Files written before an error stay.
 */
#include "scoopa/ScoopaBatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "scoopa/ScoopaFiles.h"
#include "scoopa/ScoopaWalk.h"

namespace scoopa {

namespace {

// Gives the movie image's memory back before the next movie is read.
void Release(std::vector<uint8_t>& image) { std::vector<uint8_t>().swap(image); }

}  // namespace

std::string FileErrorText(const std::string& path, int errorCode) {
    return path + "\n" + std::strerror(errorCode);
}

BatchEnd RunBatch(const std::vector<std::string>& paths, BatchHost& host) {
    BatchSummary summary;
    for (const std::string& path : paths) {
        std::vector<uint8_t> image;
        if (int error = ReadWholeFile(path, image)) {
            host.ShowError(FileErrorText(path, error));
            return BatchEnd::kFailed;
        }
        if (!IsUncompressedMovie(image)) {
            // The message is modal, so the memory is freed before waiting for the user.
            Release(image);
            host.ShowNotAMovie(path);
            continue;
        }

        std::string failedPath;
        int failure = 0;
        // ExtractMovieSounds calls this for each sound and stops when it returns false, leaving
        // the failed path and errno for the error box.
        auto writeSoundFile = [&](const std::string& fileName, std::span<const uint8_t> content) {
            const std::string folder = host.OutputFolder();
            std::string outputPath = folder + fileName;
            failure = WriteWholeFile(outputPath, content);
            if (failure) {
                failedPath = outputPath;
                return false;
            }
            ++summary.soundsWritten;
            // The search keeps folders unique in the order first used.
            if (std::find(summary.folders.begin(), summary.folders.end(), folder) == summary.folders.end())
                summary.folders.push_back(folder);
            return true;
        };
        bool walked = ExtractMovieSounds(image, MovieBaseName(path), writeSoundFile);
        Release(image);
        if (!walked) {
            // The walk fails only when the callback does, so both values are set here.
            host.ShowError(FileErrorText(failedPath, failure));
            return BatchEnd::kFailed;
        }
        host.ProcessPendingMessages();
    }
    host.ShowCompleted(summary);
    return BatchEnd::kCompleted;
}

}  // namespace scoopa
