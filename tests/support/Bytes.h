#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);
void PutText(Bytes& out, const std::string& text);  // bytes of text, no terminator
void Append(Bytes& out, const Bytes& more);
uint16_t GetU16(const Bytes& in, size_t at);
uint32_t GetU32(const Bytes& in, size_t at);

// Whole-file helpers; they throw std::runtime_error when the file system fails,
// which a test reports as an error.
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
bool PathExists(const std::string& path);

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

// Writes bit fields most significant bit first, as SWF stores them.
class BitWriter {
public:
    void Put(uint32_t value, int bits);
    void PutSigned(int32_t value, int bits) { Put(static_cast<uint32_t>(value), bits); }
    void Align();  // pads the last byte with zero bits
    const Bytes& Data();

private:
    Bytes bytes_;
    int used_ = 0;  // bits used in the last byte, 0 when aligned
};

}  // namespace testsupport
