#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include <QObject>
#include <QTimer>

#include "audio/Waveform.h"
#include "files/Reason.h"
#include "files/PosixFiles.h"
#include "files/Threads.h"

class CSoundDecoder;

// The waveforms of the sound files the preview shows, each scanned once
// (audio/Waveform.h) and kept for as long as the file is the same: its path,
// size and modification time. A scan runs on a worker thread, so that the
// window goes on while a long sound is read; where no thread can be started
// the window scans it itself, a few milliseconds between two rounds of its
// events. One scan at a time: asking for another file ends the one before.
class CWaveformCache : public QObject {
    Q_OBJECT

public:
    explicit CWaveformCache(QObject* parent = nullptr);
    ~CWaveformCache() override;

    // The peaks of the file when they are known, else null and a scan starts
    // (Ready or Failed follows; Scanning tells how far it has come).
    std::shared_ptr<const WaveformPeaks> Request(const std::string& path);
    // Ends the scan in hand, if any.
    void Cancel();
    bool IsScanning() const { return m_scanning; }
    // True while the scan in hand runs on a worker thread (false when the
    // window scans it itself).
    bool ScansOnWorker() const { return m_worker.Started(); }

    // The most files whose peaks are kept; the least recently asked for go first.
    static constexpr size_t kKeptFiles = 64;

signals:
    // Paths as the file system knows them (byte for byte); emitted on the
    // window's thread.
    void Scanning(const std::string& path, double progress);
    void Ready(const std::string& path);
    void Failed(const std::string& path, const QString& reason);

private:
    struct Key {
        std::string path;
        uint64_t size = 0;
        int64_t modifiedSeconds = 0;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const Key&) const = default;
    };
    // What a scan on a worker shares with the window.
    struct Scan {
        Key key;
        std::atomic<bool> stop{false};
        std::atomic<double> progress{0};
        WaveformPeaks peaks;
        Reason error;
    };

    static bool KeyOf(const std::string& path, Key& key);
    void Keep(const Key& key, std::shared_ptr<const WaveformPeaks> peaks);
    void Finish(const std::shared_ptr<Scan>& scan, bool ok);
    void StepHere();

    std::list<std::pair<Key, std::shared_ptr<const WaveformPeaks>>> m_kept;  // most recent first
    std::shared_ptr<Scan> m_scan;  // the scan in hand
    bool m_scanning = false;
    CThread m_worker;
    // A scan on this thread, when no worker could start.
    std::unique_ptr<CSoundDecoder> m_hereDecoder;
    std::unique_ptr<CWaveformScanner> m_hereScanner;
    QTimer m_hereTimer;
};
