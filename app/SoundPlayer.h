#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAudioFormat>
#include <QObject>
#include <QString>

class CSoundDecoder;
class CDecodedSoundDevice;
class QAudioSink;

// Plays one sound file (WAV, MP3 or FLAC, through the core's decoders) on
// the desktop's audio output with Qt Multimedia, from any frame on. The
// audio output pulls the decoded samples on the user-interface thread, a
// few milliseconds' worth at a time.
class CSoundPlayer : public QObject {
    Q_OBJECT

public:
    explicit CSoundPlayer(QObject* parent = nullptr);
    ~CSoundPlayer() override;

    // True when the desktop has an audio output to play on.
    static bool HasAudioOutput();

    // Opens the file and plays it from its start. False with the reason when
    // it cannot be decoded or the audio output does not take it.
    bool Play(const std::string& path, QString* reason = nullptr);
    // Plays on from frame (0 to FrameCount()).
    bool Seek(int64_t frame);
    // Stops and closes the file; nothing is signalled.
    void Stop();
    // Deletes the audio outputs let go of since (Stop lets go of them). Qt's
    // PulseAudio output handles the window's events while it is deleted: an
    // owner calls this before its own teardown, while it can still paint.
    void ReleaseOutputs();

    bool IsPlaying() const { return m_sink != nullptr; }
    const std::string& Path() const { return m_path; }
    int64_t FrameCount() const;
    uint32_t SampleRate() const;
    // The frame being heard now: what has been handed to the audio output,
    // less what waits in its buffer.
    int64_t PlayedFrame() const;

signals:
    // The sound has been played to its end (it is stopped then).
    void Finished();

private:
    bool StartSink(QString* reason);
    void DropSink();
    void OnStateChanged();

    std::string m_path;
    std::unique_ptr<CSoundDecoder> m_decoder;
    std::unique_ptr<CDecodedSoundDevice> m_device;
    QAudioSink* m_sink = nullptr;
    std::vector<QAudioSink*> m_released;  // stopped, deleted after the signal that let them go
    QAudioFormat m_format;
    int64_t m_startFrame = 0;  // where the sink began to play
};
