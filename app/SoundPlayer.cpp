#include "app/ReasonText.h"
#include "app/SoundPlayer.h"

#include <algorithm>
#include <cstring>

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include "audio/SoundDecoder.h"

namespace {

// Silence after the sound, so that its last samples leave the output's
// buffer before the output runs dry and is stopped.
constexpr int kTailMilliseconds = 400;

}  // namespace

// The decoded samples as the audio output reads them, then a little silence.
class CDecodedSoundDevice : public QIODevice {
public:
    CDecodedSoundDevice(CSoundDecoder& decoder, int frameBytes, qint64 tailBytes)
        : m_decoder(decoder), m_frameBytes(frameBytes), m_tailBytes(tailBytes) {}

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended && m_tailLeft == 0; }
    qint64 bytesAvailable() const override { return atEnd() ? 0 : qint64{1} << 20; }
    // Where the next read begins: a new start after a seek.
    void Restart() {
        m_ended = false;
        m_tailLeft = m_tailBytes;
    }
    bool Ended() const { return m_ended; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 given = 0;
        if (!m_ended) {
            const long frames = static_cast<long>(maxSize / m_frameBytes);
            const long got = frames > 0 ? m_decoder.Read(reinterpret_cast<int16_t*>(data), frames) : 0;
            if (got <= 0 && frames > 0) {
                m_ended = true;  // the end, or data that cannot be decoded any further
                m_tailLeft = m_tailBytes;
            }
            given = got > 0 ? qint64{got} * m_frameBytes : 0;
        }
        if (m_ended && given < maxSize && m_tailLeft > 0) {
            const qint64 silence = std::min(m_tailLeft, (maxSize - given) / m_frameBytes * m_frameBytes);
            std::memset(data + given, 0, static_cast<size_t>(silence));
            m_tailLeft -= silence;
            given += silence;
        }
        return given;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    CSoundDecoder& m_decoder;
    const int m_frameBytes;
    const qint64 m_tailBytes;
    bool m_ended = false;
    qint64 m_tailLeft = 0;
};

CSoundPlayer::CSoundPlayer(QObject* parent) : QObject(parent) {}

CSoundPlayer::~CSoundPlayer() {
    Stop();
    ReleaseOutputs();
}

bool CSoundPlayer::HasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }

bool CSoundPlayer::Play(const std::string& path, QString* reason) {
    Stop();
    Reason why;
    m_decoder = OpenSoundFile(path, &why);
    if (m_decoder == nullptr) {
        if (reason) *reason = ReasonText(why);
        return false;
    }
    m_path = path;
    m_format.setSampleRate(static_cast<int>(m_decoder->SampleRate()));
    m_format.setChannelCount(m_decoder->Channels());
    m_format.setSampleFormat(QAudioFormat::Int16);
    const int frameBytes = 2 * m_decoder->Channels();
    const qint64 tail = qint64{m_decoder->SampleRate()} * kTailMilliseconds / 1000 * frameBytes;
    m_device = std::make_unique<CDecodedSoundDevice>(*m_decoder, frameBytes, tail);
    m_device->open(QIODevice::ReadOnly);
    m_startFrame = 0;
    if (!StartSink(reason)) {
        Stop();
        return false;
    }
    return true;
}

bool CSoundPlayer::StartSink(QString* reason) {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        if (reason) *reason = tr("没有音频输出设备");
        return false;
    }
    // A new output for every start: one that was stopped keeps nothing of
    // what it played before.
    DropSink();
    m_sink = new QAudioSink(output, m_format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, &CSoundPlayer::OnStateChanged);
    m_device->Restart();
    m_sink->start(m_device.get());
    if (m_sink->error() != QAudio::NoError) {
        if (reason) *reason = tr("音频输出拒绝播放这个声音");
        DropSink();
        return false;
    }
    return true;
}

bool CSoundPlayer::Seek(int64_t frame) {
    if (m_decoder == nullptr) return false;
    frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(FrameCount(), 0));
    if (!m_decoder->Seek(frame)) return false;
    m_startFrame = frame;
    return StartSink(nullptr);
}

// An output may be let go from inside its own signal: it is deleted once
// that is over.
void CSoundPlayer::DropSink() {
    if (m_sink == nullptr) return;
    m_sink->disconnect(this);
    m_sink->stop();
    m_released.push_back(m_sink);
    m_sink = nullptr;
    if (m_released.size() == 1) QTimer::singleShot(0, this, &CSoundPlayer::ReleaseOutputs);
}

void CSoundPlayer::ReleaseOutputs() {
    while (!m_released.empty()) {
        QAudioSink* sink = m_released.back();
        m_released.pop_back();
        delete sink;
    }
}

void CSoundPlayer::Stop() {
    DropSink();
    m_device.reset();
    m_decoder.reset();
    m_path.clear();
}

int64_t CSoundPlayer::FrameCount() const { return m_decoder ? m_decoder->FrameCount() : 0; }

uint32_t CSoundPlayer::SampleRate() const { return m_decoder ? m_decoder->SampleRate() : 0; }

int64_t CSoundPlayer::PlayedFrame() const {
    if (m_sink == nullptr || m_decoder == nullptr) return 0;
    const qint64 bytesPerFrame = 2 * m_decoder->Channels();
    const qint64 queued = std::max<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree()) / bytesPerFrame;
    const qint64 handed = m_sink->processedUSecs() * m_decoder->SampleRate() / 1000000;
    const int64_t frame = m_startFrame + std::max<qint64>(0, handed - queued);
    return std::min<int64_t>(frame, std::max<int64_t>(FrameCount(), 0));
}

// The output runs dry once the sound and its tail of silence are played; an
// output that fails (the sound server gone) ends the playing too.
void CSoundPlayer::OnStateChanged() {
    if (m_sink == nullptr) return;
    const QAudio::State state = m_sink->state();
    const bool played = state == QAudio::IdleState && m_device != nullptr && m_device->atEnd();
    const bool failed = state == QAudio::StoppedState && m_sink->error() != QAudio::NoError;
    if (played || failed) {
        Stop();
        emit Finished();
    }
}
