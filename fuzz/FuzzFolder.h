#pragma once

#include <cstddef>
#include <string>

namespace fuzzing {

// A fresh folder under $TMPDIR (or /tmp) for one input, removed with its
// contents when the object goes. A crash leaves it behind for a look.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Writes bytes to a new file; aborts when the file system fails, since the
// fuzzer would otherwise test nothing.
void WriteWholeFile(const std::string& path, const unsigned char* data, size_t size);

}  // namespace fuzzing
