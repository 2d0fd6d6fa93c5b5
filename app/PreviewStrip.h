#pragma once

#include <cstdint>
#include <string>

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "app/SoundPlayer.h"
#include "app/WaveformCache.h"
#include "app/WaveformView.h"

// The strip under the MP3 list that plays a sound inside the window: the
// sound's name and times, its waveform with the play position, a click on
// the waveform to play on from there. Shown only while a sound plays.
class CPreviewStrip : public QWidget {
    Q_OBJECT

public:
    explicit CPreviewStrip(QWidget* parent = nullptr);

    // The strip's height when shown, in pixels, and its control id.
    static constexpr int kHeight = 76;
    static constexpr int kControlId = 1020;

    // Plays the file from its start, its waveform drawn as soon as it is
    // known. False with the reason when it cannot be played.
    bool Start(const std::string& path, const QString& name, QString* reason = nullptr);
    // Stops playing; the strip hides (Stopped follows).
    void Stop();
    bool IsActive() const { return m_player.IsPlaying(); }
    const std::string& Path() const { return m_player.Path(); }

    CSoundPlayer& Player() { return m_player; }
    CWaveformView& Waveform() { return m_waveform; }
    CWaveformCache& Cache() { return m_cache; }
    QLabel& Title() { return m_title; }

signals:
    // The sound stopped, at its end or when asked; the strip is hidden.
    void Stopped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowTimes();
    void LayOut();
    void OnWaveformReady(const std::string& path);
    void OnWaveformFailed(const std::string& path, const QString& reason);
    void OnScanning(const std::string& path, double progress);
    void OnFinished();

    CSoundPlayer m_player;
    CWaveformCache m_cache;
    QLabel m_title;
    QLabel m_hint;
    CWaveformView m_waveform;
    QTimer m_positionTimer;
    QString m_name;
};
