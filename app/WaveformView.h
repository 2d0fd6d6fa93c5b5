#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

struct WaveformPeaks;

// The waveform of a whole sound, one column of peaks a pixel (both channels
// of a stereo sound, the first above the second), the part already played
// in a darker colour and the play position as a line. A click asks to play
// on from the frame under the mouse; a drag, from where it ends. While the peaks are not
// known yet it says how far their reading has come.
class CWaveformView : public QWidget {
    Q_OBJECT

public:
    explicit CWaveformView(QWidget* parent = nullptr);

    // The peaks to draw (null: none yet) and the sound's length in frames.
    void SetPeaks(std::shared_ptr<const WaveformPeaks> peaks, int64_t frames);
    void SetFrames(int64_t frames);
    // What stands where no peaks are ("reading the waveform... 40%", or why not).
    void SetMessage(const QString& message);
    void SetPosition(int64_t frame);
    int64_t Position() const { return m_position; }
    int64_t Frames() const { return m_frames; }
    // The frame a click at x (in the view) asks for.
    int64_t FrameAt(int x) const;
    // The x at which a frame stands.
    int XOf(int64_t frame) const;
    // The peaks' column images as drawn (tests look at their pixels).
    const QImage& PlayedImage() const { return m_played; }
    const QImage& RestImage() const { return m_rest; }

    static QColor WaveColor();
    static QColor PlayedColor();

signals:
    void SeekRequested(int64_t frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Render();
    QRect WaveRect() const;

    std::shared_ptr<const WaveformPeaks> m_peaks;
    int64_t m_frames = 0;
    int64_t m_position = 0;
    int64_t m_pressedFrame = 0;  // where the left button went down
    QString m_message;
    QImage m_played;  // the columns in the played colour, the size of the wave's rectangle
    QImage m_rest;    // the same in the colour of what is still to come
};
