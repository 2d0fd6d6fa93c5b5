/*
 * Creates a uniquely named scratch folder, removes it with its contents on destruction, and writes
 * input files, aborting when creating or writing fails.
 */
#include "FuzzFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fuzzing {

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sonfex-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a null
    // character.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // With an error code, a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void WriteWholeFile(const std::string& path, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

}  // namespace fuzzing
