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

// Writes bytes as the file at path, replacing a file of that name. The bytes
// go into a hidden temporary file beside it that takes the name once whole,
// so a failed write, or a signal that ends the program, leaves whatever stood
// there as it was and no partial file.
int WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace scoopa
