/*
 * Plays one sound at a time and keeps the player, the waveform cache and the waveform view in
 * step. Start ends what went before, plays the file and asks the cache for its peaks; a timer then
 * copies the player's position to the view and the title. The cache answers later by signals, each
 * matched against the player's path. A new start and the end of a sound both go through Stop.
 */
#include "app/PreviewStrip.h"

#include <QPaintEvent>
#include <QPainter>


namespace {

// How often the play position moves on the waveform.
constexpr int kPositionMilliseconds = 40;
constexpr int kMargin = 4;
constexpr int kTitleHeight = 18;

const QColor kStripGround(0xf6, 0xf8, 0xfb);
const QColor kStripBorder(0x9c, 0xa9, 0xbb);

// "mm:ss" of a number of frames at a rate (hours when there are any).
QString TimeText(int64_t frames, uint32_t rate) {
    // A rate of 0 gives 00:00 instead of a division by zero. Part seconds are dropped.
    const int64_t seconds = rate == 0 ? 0 : frames / rate;
    // 3725 seconds give 1:02:05; 75 seconds give 01:15.
    if (seconds >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                                 static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

}  // namespace

CPreviewStrip::CPreviewStrip(QWidget* parent)
    : QWidget(parent), m_title(this), m_hint(this), m_waveform(this) {
    setObjectName(QString::number(kControlId));
    // Qt no longer clears the background, so paintEvent must fill the whole strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Plain text shows a name that looks like markup as it stands.
    m_title.setTextFormat(Qt::PlainText);
    m_title.setTextInteractionFlags(Qt::NoTextInteraction);
    m_hint.setTextFormat(Qt::PlainText);
    m_hint.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_hint.setText(tr("空格或 Esc 停止，点击波形跳到该处"));
    QPalette hintPalette = m_hint.palette();
    hintPalette.setColor(QPalette::WindowText, QColor(0x5a, 0x66, 0x78));
    m_hint.setPalette(hintPalette);
    m_positionTimer.setInterval(kPositionMilliseconds);
    // ShowTimes takes the time from the view, so the view must get the new position first.
    connect(&m_positionTimer, &QTimer::timeout, this, [this] {
        m_waveform.SetPosition(m_player.PlayedFrame());
        ShowTimes();
    });
    connect(&m_player, &CSoundPlayer::Finished, this, &CPreviewStrip::OnFinished);
    connect(&m_cache, &CWaveformCache::Ready, this, &CPreviewStrip::OnWaveformReady);
    connect(&m_cache, &CWaveformCache::Failed, this, &CPreviewStrip::OnWaveformFailed);
    connect(&m_cache, &CWaveformCache::Scanning, this, &CPreviewStrip::OnScanning);
    connect(&m_waveform, &CWaveformView::SeekRequested, this, [this](int64_t frame) {
        if (!m_player.IsPlaying()) return;
        m_player.Seek(frame);
        m_waveform.SetPosition(frame);
        ShowTimes();
    });
    hide();
}

// On failure the earlier sound is already stopped and the strip stays hidden. Starting over a
// playing sound emits Stopped before the new one begins.
bool CPreviewStrip::Start(const std::string& path, const QString& name, QString* reason) {
    Stop();
    if (!m_player.Play(path, reason)) return false;
    m_name = name;
    m_waveform.SetPeaks(nullptr, m_player.FrameCount());
    m_waveform.SetPosition(0);
    m_waveform.SetMessage(tr("正在读取波形..."));
    // Peaks the cache can give at once are used now; a null result leaves the message up until
    // OnWaveformReady asks again.
    if (auto peaks = m_cache.Request(path)) m_waveform.SetPeaks(std::move(peaks), m_player.FrameCount());
    // This also brings the new name into the title, through ShowTimes.
    LayOut();
    m_positionTimer.start();
    show();
    return true;
}

void CPreviewStrip::Stop() {
    // Taken before anything stops. Visibility counts too: a player at its end may no longer be
    // playing, and Stopped must still go out.
    const bool wasActive = m_player.IsPlaying() || isVisible();
    m_positionTimer.stop();
    m_player.Stop();
    m_cache.Cancel();
    hide();
    if (wasActive) emit Stopped();
}

void CPreviewStrip::OnFinished() { Stop(); }

void CPreviewStrip::OnWaveformReady(const std::string& path) {
    // A late answer for an earlier file is dropped.
    if (path != m_player.Path()) return;
    if (auto peaks = m_cache.Request(m_player.Path())) m_waveform.SetPeaks(std::move(peaks), m_player.FrameCount());
}

void CPreviewStrip::OnWaveformFailed(const std::string& path, const QString& reason) {
    if (path != m_player.Path()) return;
    m_waveform.SetMessage(tr("无法读取波形：%1").arg(reason));
}

void CPreviewStrip::OnScanning(const std::string& path, double progress) {
    if (path != m_player.Path()) return;
    m_waveform.SetMessage(tr("正在读取波形... %1%").arg(static_cast<int>(progress * 100)));
}

// "试听：name    00:12 / 01:30", the name cut in the middle when the room is short.
void CPreviewStrip::ShowTimes() {
    const uint32_t rate = m_player.SampleRate();
    const QString times = TimeText(m_waveform.Position(), rate) + " / " + TimeText(m_player.FrameCount(), rate);
    const QString full = tr("试听：%1    %2").arg(m_name, times);
    // The name gets the title's width less all the other words: with a width of 300, a full text
    // of 340 and a name of 200, 160 remain.
    const int room = m_title.width() - (m_title.fontMetrics().horizontalAdvance(full) -
                                        m_title.fontMetrics().horizontalAdvance(m_name));
    const QString name = m_title.fontMetrics().elidedText(m_name, Qt::ElideMiddle, std::max(room, 0));
    m_title.setText(tr("试听：%1    %2").arg(name, times));
    m_title.setToolTip(name == m_name ? QString() : m_name);
}

// The hint takes the room its words need at the right (no more than half the
// strip, or none when it has less), the title the rest.
void CPreviewStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CPreviewStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) LayOut();  // the words take other room
}

void CPreviewStrip::LayOut() {
    // At a width of 600 inner is 592. A hint of 244 fits in half of that, so the title gets 340
    // and ends at 344, and the hint runs from 348 to 592.
    const int inner = width() - 2 * kMargin;
    const int hint = m_hint.fontMetrics().horizontalAdvance(m_hint.text()) + kMargin;
    const bool hintFits = hint <= inner / 2;
    m_hint.setVisible(hintFits);
    const int title = hintFits ? inner - hint - 2 * kMargin : inner;
    m_title.setGeometry(kMargin, kMargin - 1, title, kTitleHeight);
    m_hint.setGeometry(inner - hint, kMargin - 1, hint, kTitleHeight);  // a margin more from the edge
    m_waveform.setGeometry(kMargin, kMargin + kTitleHeight, inner, height() - 2 * kMargin - kTitleHeight);
    // Comes last, because the name is cut to the title's new width.
    ShowTimes();
}

void CPreviewStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, kStripGround);
    // QRect's right and bottom are the last pixels inside, so all four lines lie within the strip.
    painter.fillRect(all.left(), all.top(), all.width(), 1, kStripBorder);
    painter.fillRect(all.left(), all.bottom(), all.width(), 1, kStripBorder);
    painter.fillRect(all.left(), all.top(), 1, all.height(), kStripBorder);
    painter.fillRect(all.right(), all.top(), 1, all.height(), kStripBorder);
}
