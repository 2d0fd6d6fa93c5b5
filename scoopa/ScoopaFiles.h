#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scoopa {

// Whole-file input and output of the batch. Both return 0 on success and
// otherwise the errno of the call that failed, so that the caller can show the
// system's own text for it.

// Reads every byte of the file at path into bytes (replacing its content).
int ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Creates the file at path, or truncates it if it exists, and writes bytes in
// full. A file left incomplete by a failed write is removed.
int WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace scoopa
