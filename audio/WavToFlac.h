#pragma once

// Encoding of PCM WAV files to FLAC through CFlacEncoder (FlacEncoder.h):
// the samples as the WAV file's data chunk holds them (8 or 16 bits, one or
// two channels: the files the extraction writes), with the encoder's one set
// of settings, so that the FLAC of the same samples is the same bytes
// whenever it is made. The WAV file is read through the program's WAV
// reader (WavReader.h), and only read.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/WavEncoding.h"

// The one place that decides a WAV file's FLAC, so that a run that resumes
// finds the FLAC an earlier run made of the same WAV file. Encodes wavPath
// once, into a hidden temporary file beside flacPath, and gives it its place
// as PlaceEncoding (WavEncoding.h) does; Taken says FlacNameTaken. frames:
// the whole sample frames of the data chunk; sampleRate: the WAV file's.
// framesRead, when given, holds the sample frames encoded so far, for
// another thread's progress bar.
WavEncoding EncodeOrRecogniseFlac(const std::string& wavPath, const std::string& flacPath,
                                  const std::vector<std::string>& standing, bool publish,
                                  std::atomic<uint64_t>* framesRead = nullptr);
