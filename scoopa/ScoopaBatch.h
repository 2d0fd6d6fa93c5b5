#pragma once

#include <string>
#include <vector>

namespace scoopa {

// Shown after a file's full path when it is not an uncompressed movie.
inline constexpr char kNotAMovieSuffix[] = "不是Flash SWF文件!";
// Shown when every chosen file has been handled, the last one refused or not.
inline constexpr char kCompletedMessage[] = "呵呵，真的很方便，这么快就完成了！";

// What a batch wrote: how many sound files, and into which folders (in the
// order first written to; a folder chosen between two movies is a second).
struct BatchSummary {
    int soundsWritten = 0;
    std::vector<std::string> folders;
};

// What the batch needs from the window that runs it.
class BatchHost {
public:
    virtual ~BatchHost() = default;
    // The output folder, ending in the separator; asked again for every file
    // written, so that a folder chosen between two movies applies to the next.
    virtual std::string OutputFolder() const = 0;
    // A modal message; returns when the user has closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal error box; returns when the user has closed it.
    virtual void ShowError(const std::string& text) = 0;
    // The message that path is not an uncompressed movie, and the one that
    // every file has been handled: these texts through ShowMessage, unless a
    // window shows them in its own words.
    virtual void ShowNotAMovie(const std::string& path) { ShowMessage(path + kNotAMovieSuffix); }
    virtual void ShowCompleted() { ShowMessage(kCompletedMessage); }
    // The completion with what the batch wrote; a window that says so
    // shows it, the others the plain completion message.
    virtual void ShowCompleted(const BatchSummary&) { ShowCompleted(); }
    // Lets the window repaint and take input between movies.
    virtual void ProcessPendingMessages() = 0;
};

enum class BatchEnd {
    kCompleted,         // every file handled (refused ones too), the completion message shown
    kFailed,            // a file could not be read or written; error shown
};

// Extracts the sounds of every movie in paths, in order, into the host's
// output folder, telling the user through the host.
BatchEnd RunBatch(const std::vector<std::string>& paths, BatchHost& host);

// The error box text for a failed file operation: the path, then the
// system's text for errorCode on a line of its own.
std::string FileErrorText(const std::string& path, int errorCode);

}  // namespace scoopa
