/*
 * Finds the peaks of a sound file, from the kept list when its key matches, otherwise through a
 * scan that ends in Finish. Request, StepHere, Finish and Cancel change the members on the
 * window's thread; a worker touches only the shared Scan and posts its Finish there. The pointer
 * m_scan says which scan counts, so whatever arrives from an ended one is dropped. Finish and
 * Cancel join the worker before they let go of the scan.
 */
#include "app/ReasonText.h"
#include "app/WaveformCache.h"

#include <chrono>

#include <QElapsedTimer>
#include <QMetaObject>

#include "audio/SoundDecoder.h"

namespace {

// Sample frames a worker reads between two looks at its stop flag.
constexpr long kWorkerPiece = 65536;
// A window that scans itself reads this long between two rounds of its events.
constexpr qint64 kHereMilliseconds = 8;
// The clock is looked at only between pieces, so a small piece keeps a round close to its limit.
constexpr long kHerePiece = 4096;
// How often the window shows how far a worker has come.
constexpr int kProgressMilliseconds = 100;

}  // namespace

CWaveformCache::CWaveformCache(QObject* parent) : QObject(parent) {
    m_hereTimer.setInterval(0);
    connect(&m_hereTimer, &QTimer::timeout, this, &CWaveformCache::StepHere);
}

// The worker's closure holds this, so the worker must be joined before the members go.
CWaveformCache::~CWaveformCache() { Cancel(); }

bool CWaveformCache::KeyOf(const std::string& path, Key& key) {
    FileState state;
    if (!FileStateAt(path, state)) return false;
    key = Key{path, state.size, state.modifiedSeconds, state.modifiedNanoseconds};
    return true;
}

std::shared_ptr<const WaveformPeaks> CWaveformCache::Request(const std::string& path) {
    Key key;
    if (!KeyOf(path, key)) {
        Cancel();
        emit Failed(path, tr("找不到这个文件"));
        return nullptr;
    }
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->first == key) {
            // Splicing moves the entry to the front without copying it. A scan of another file
            // goes on and reports under its own path.
            m_kept.splice(m_kept.begin(), m_kept, it);
            return m_kept.front().second;
        }
    }
    if (m_scanning && m_scan != nullptr && m_scan->key == key) return nullptr;  // under way
    Cancel();

    auto scan = std::make_shared<Scan>();
    scan->key = key;
    m_scan = scan;
    m_scanning = true;
    // The closure owns a share of the Scan, so it stays valid after m_scan is reset. The window
    // reads peaks and error only after joining.
    const int error = m_worker.Start(
        [this, scan] {
            Reason why;
            const std::unique_ptr<CSoundDecoder> decoder = OpenSoundFile(scan->key.path, &why);
            bool ok = false;
            if (decoder != nullptr) {
                CWaveformScanner scanner(*decoder);
                while (!scan->stop && scanner.Step(kWorkerPiece)) scan->progress = scanner.Progress();
                ok = scanner.Done();
                if (ok) scan->peaks = scanner.Peaks();
                why = scanner.Error();
            }
            if (!ok) scan->error = why;
            // Queued, so that Finish runs in the window's event loop; called directly, it would
            // make the worker join itself.
            QMetaObject::invokeMethod(this, [this, scan, ok] { Finish(scan, ok); }, Qt::QueuedConnection);
        },
        kWorkerStackBytes);
    if (error == 0) {
        // How far it has come, shown now and then.
        auto* poll = new QTimer(this);
        poll->setInterval(kProgressMilliseconds);
        // Each worker scan has its own timer, which deletes itself at the first tick after the
        // scan ended. Holding scan keeps its address from being reused, so the comparison cannot
        // mistake a later scan for this one.
        connect(poll, &QTimer::timeout, this, [this, scan, poll] {
            if (m_scan != scan || !m_scanning) {
                poll->deleteLater();
                return;
            }
            emit Scanning(scan->key.path, scan->progress.load());
        });
        poll->start();
        return nullptr;
    }

    // No worker: the window reads the sound itself, a piece at a time.
    Reason why;
    m_hereDecoder = OpenSoundFile(path, &why);
    if (m_hereDecoder == nullptr) {
        scan->error = why;
        // Here Failed is emitted before Request returns.
        Finish(scan, false);
        return nullptr;
    }
    m_hereScanner = std::make_unique<CWaveformScanner>(*m_hereDecoder);
    m_hereTimer.start();
    return nullptr;
}

void CWaveformCache::StepHere() {
    if (m_hereScanner == nullptr || m_scan == nullptr) {
        m_hereTimer.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kHereMilliseconds && m_hereScanner->Step(kHerePiece)) {
    }
    if (!m_hereScanner->Done() && !m_hereScanner->Failed()) {
        emit Scanning(m_scan->key.path, m_hereScanner->Progress());
        return;
    }
    m_hereTimer.stop();
    // A copy, because Finish takes a reference and sets m_scan to null while it still needs the
    // scan.
    const std::shared_ptr<Scan> scan = m_scan;
    const bool ok = m_hereScanner->Done();
    if (ok)
        scan->peaks = m_hereScanner->Peaks();
    else
        scan->error = m_hereScanner->Error();
    // The scanner was built on the decoder, so it goes first.
    m_hereScanner.reset();
    m_hereDecoder.reset();
    Finish(scan, ok);
}

void CWaveformCache::Finish(const std::shared_ptr<Scan>& scan, bool ok) {
    if (scan != m_scan) return;  // a scan that was ended meanwhile
    m_worker.Join();
    // The state is idle and the peaks are kept before a signal goes out, so a slot may call
    // Request again at once.
    m_scanning = false;
    m_scan = nullptr;
    const std::string path = scan->key.path;
    if (ok) {
        Keep(scan->key, std::make_shared<const WaveformPeaks>(std::move(scan->peaks)));
        emit Ready(path);
    } else {
        emit Failed(path, ReasonText(scan->error));
    }
}

void CWaveformCache::Keep(const Key& key, std::shared_ptr<const WaveformPeaks> peaks) {
    // No search for a duplicate is needed: Request scans only when the key is not in the list.
    // Peaks dropped here live on while a caller holds them.
    m_kept.emplace_front(key, std::move(peaks));
    if (m_kept.size() > kKeptFiles) m_kept.pop_back();
}

// Blocks until the worker has finished its current piece, and emits nothing.
void CWaveformCache::Cancel() {
    if (m_scan != nullptr) m_scan->stop = true;
    m_worker.Join();
    m_hereTimer.stop();
    m_hereScanner.reset();
    m_hereDecoder.reset();
    m_scan = nullptr;
    m_scanning = false;
}
