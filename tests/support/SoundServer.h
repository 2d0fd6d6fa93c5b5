#pragma once
// A PulseAudio server of a test's own, started as a user would start one
// (`pulseaudio -n --daemonize=no --exit-idle-time=-1 -F SCRIPT`), with its
// home, runtime folder and socket in a temporary folder: no system service,
// no fixed port or name. Its one sink is a null sink (16-bit stereo at
// 44.1 kHz), whose monitor the test records with parec to hear what the
// program played.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

class SoundServer {
public:
    static constexpr uint32_t kRate = 44100;
    static constexpr uint16_t kChannels = 2;

    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether the server answers; when it does not, why (PulseAudio not
    // installed, or what it said when it would not start).
    bool Running() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }

    // The client side: PULSE_SERVER, PULSE_RUNTIME_PATH and HOME point into
    // the temporary folder (setenv, for this process and its children).
    void PointClientsHere() const;
    std::string Address() const { return "unix:" + dir_.File("native"); }

    // Records the sink's monitor (16-bit stereo at 44.1 kHz) until
    // StopRecording, which returns the samples, interleaved.
    bool StartRecording();
    std::vector<int16_t> StopRecording();

private:
    TempDir dir_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
    std::string problem_;
};

}  // namespace testsupport
