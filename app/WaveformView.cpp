/*
 * Shows a sound as two ready-made images of the same columns, cut at the play position, and turns
 * clicks into seek requests. Render makes the images when the peaks or the size change; paintEvent
 * only copies parts of them, or writes the message when there are none. FrameAt and XOf convert
 * between pixels and frames for both the mouse and the painting. A click does not move the
 * position itself: the view emits SeekRequested, and the line moves when SetPosition is called.
 */
#include "app/WaveformView.h"

#include <algorithm>
#include <vector>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "audio/Waveform.h"
#include "platform/PaintImages.h"

namespace {

const QColor kGround(0xfb, 0xfc, 0xfe);
const QColor kBorder(0x9c, 0xa9, 0xbb);
const QColor kMiddle(0xdd, 0xe3, 0xec);
const QColor kPositionLine(0xc8, 0x32, 0x32);
constexpr int kPositionWidth = 2;

}  // namespace

CWaveformView::CWaveformView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);  // Space and Esc stay with the list
    setCursor(Qt::PointingHandCursor);
    // Qt then leaves the background unerased, so paintEvent has to cover every pixel: the border,
    // and inside it the images or the plain ground.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor CWaveformView::WaveColor() { return QColor(0x6f, 0x9c, 0xe0); }
QColor CWaveformView::PlayedColor() { return QColor(0x1e, 0x52, 0x9b); }

void CWaveformView::SetPeaks(std::shared_ptr<const WaveformPeaks> peaks, int64_t frames) {
    m_peaks = std::move(peaks);
    m_frames = frames;
    Render();
    update();
}

// The columns depend on the peaks and the size alone, so a new length needs a repaint but no
// Render.
void CWaveformView::SetFrames(int64_t frames) {
    m_frames = frames;
    update();
}

void CWaveformView::SetMessage(const QString& message) {
    if (message == m_message) return;
    m_message = message;
    update();
}

void CWaveformView::SetPosition(int64_t frame) {
    // With no length known the position is held at 0.
    frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(m_frames, 0));
    if (frame == m_position) return;
    const int before = XOf(m_position), after = XOf(frame);
    m_position = frame;
    // Repaints only when the line moves to another pixel: 2,646,000 frames over 600 pixels are
    // 4410 frames a pixel, so smaller steps often change nothing on screen.
    if (before != after) update();
}

QRect CWaveformView::WaveRect() const { return rect().adjusted(1, 1, -1, -1); }

int64_t CWaveformView::FrameAt(int x) const {
    const QRect wave = WaveRect();
    if (wave.width() <= 0 || m_frames <= 0) return 0;
    // The upper limit is the width itself, one past the last column, so that the right edge can
    // give the sound's end. With 2,646,000 frames over 600 pixels, column 150 gives frame 661,500.
    const int64_t column = std::clamp(x - wave.left(), 0, wave.width());
    return std::min<int64_t>(m_frames, column * m_frames / wave.width());
}

// Rounds down, as FrameAt does, so going there and back may end one pixel to the left: with 1000
// frames over 600 pixels column 1 gives frame 1, and frame 1 gives column 0.
int CWaveformView::XOf(int64_t frame) const {
    const QRect wave = WaveRect();
    if (m_frames <= 0) return wave.left();
    return wave.left() + static_cast<int>(std::clamp<int64_t>(frame, 0, m_frames) * wave.width() / m_frames);
}

// The columns are drawn pixel by pixel into two images, one in each colour,
// once for each size and sound; painting then only copies them.
void CWaveformView::Render() {
    const QRect wave = WaveRect();
    // Cleared first, so that an early return leaves null images, which paintEvent takes as the
    // sign to show the message.
    m_played = QImage();
    m_rest = QImage();
    if (m_peaks == nullptr || wave.width() <= 0 || wave.height() <= 0) return;
    const int width = wave.width(), height = wave.height();
    std::vector<int16_t> low, high;
    WaveformColumns(*m_peaks, width, low, high);
    const int channels = std::max<int>(m_peaks->channels, 1);
    const int shown = std::min(channels, 2);  // a sound of more channels shows its first two
    m_played = QImage(width, height, QImage::Format_RGB32);
    m_rest = QImage(width, height, QImage::Format_RGB32);
    m_played.fill(kGround);
    m_rest.fill(kGround);
    const QRgb played = PlayedColor().rgb(), rest = WaveColor().rgb(), middle = kMiddle.rgb();
    for (int c = 0; c < shown; ++c) {
        // Each channel's band ends where the next begins, so odd heights leave no gap: 101 rows
        // split into 0 to 49 and 50 to 100.
        const int top = height * c / shown, bottom = height * (c + 1) / shown;
        const int centre = (top + bottom) / 2;
        // Full level reaches one row less than half the band. For a band of 100 rows the factor is
        // 49 / 32768, so a high of 16384 rises 24 rows above the centre.
        const double scale = std::max(1, (bottom - top) / 2 - 1) / 32768.0;
        for (int x = 0; x < width; ++x) {
            reinterpret_cast<QRgb*>(m_played.scanLine(centre))[x] = middle;
            reinterpret_cast<QRgb*>(m_rest.scanLine(centre))[x] = middle;
        }
        for (int x = 0; x < width; ++x) {
            // The values of all channels lie side by side for each column, so the step is the full
            // channel count even when only two are drawn.
            const size_t at = static_cast<size_t>(x) * channels + c;
            int from = centre - static_cast<int>(high[at] * scale);
            int to = centre - static_cast<int>(low[at] * scale);
            if (from > to) std::swap(from, to);
            from = std::clamp(from, top, bottom - 1);
            to = std::clamp(to, top, bottom - 1);
            // Both ends are included, so a silent column still gets one pixel at the centre.
            for (int y = from; y <= to; ++y) {
                reinterpret_cast<QRgb*>(m_played.scanLine(y))[x] = played;
                reinterpret_cast<QRgb*>(m_rest.scanLine(y))[x] = rest;
            }
        }
    }
}

void CWaveformView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt repaints a resized widget by itself, so no update is asked for.
    Render();
}

void CWaveformView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all.left(), all.top(), all.width(), 1, kBorder);
    painter.fillRect(all.left(), all.bottom(), all.width(), 1, kBorder);
    painter.fillRect(all.left(), all.top(), 1, all.height(), kBorder);
    painter.fillRect(all.right(), all.top(), 1, all.height(), kBorder);
    const QRect wave = WaveRect();
    const int position = XOf(m_position);
    if (!m_played.isNull()) {
        const QRect playedPart(wave.left(), wave.top(), position - wave.left(), wave.height());
        const QRect restPart(position, wave.top(), wave.right() + 1 - position, wave.height());
        // Both images start at the same corner and only the clip differs, so the columns meet
        // without a shift at the position.
        DrawImageUnscaled(painter, event->region() & playedPart, wave.topLeft(), m_played);
        DrawImageUnscaled(painter, event->region() & restPart, wave.topLeft(), m_rest);
    } else {
        painter.fillRect(wave, kGround);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(wave, Qt::AlignCenter, m_message);
    }
    if (m_frames > 0)
        painter.fillRect(std::min(position, wave.right() + 1 - kPositionWidth), wave.top(), kPositionWidth,
                         wave.height(), kPositionLine);
}

void CWaveformView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_frames <= 0) return QWidget::mousePressEvent(event);
    event->accept();
    m_pressedFrame = FrameAt(event->position().toPoint().x());
    emit SeekRequested(m_pressedFrame);
}

// A drag along the waveform plays on from where the button is let go.
void CWaveformView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_frames <= 0) return QWidget::mouseReleaseEvent(event);
    event->accept();
    const int64_t frame = FrameAt(event->position().toPoint().x());
    // Compared by pixel, so a plain click does not seek a second time on release.
    if (XOf(frame) != XOf(m_pressedFrame)) emit SeekRequested(frame);
}
