/*
 * Turns the numbers of a sound file record into the short texts of a list row; SoundDurationText
 * works out whole seconds and leaves their layout to DurationText.
 */
#include "app/SoundRowTexts.h"

#include <QCoreApplication>

// 3725 seconds give 01:02:05. Hours do not wrap: 360000 seconds give 100:00:00.
QString DurationText(uint32_t seconds) {
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds % 3600 / 60),
                             static_cast<int>(seconds % 60));
}

QString SoundDurationText(const SoundFileInfo& record) {
    // The fraction is dropped: 33075 samples at 22050 Hz give 1.
    uint32_t seconds = record.sampleRate == 0 ? 0 : record.sampleCount / record.sampleRate;
    if (seconds == 0) seconds = 1;
    return DurationText(seconds);
}

// Single precision, as the rate has always been shown (22050 Hz gives 22.1).
QString SampleRateText(uint32_t sampleRate) {
    const float kiloHertz = static_cast<float>(sampleRate) * 0.001f;
    return QString::asprintf("%.1f kHz", static_cast<double>(kiloHertz));
}

QString ChannelsText(uint16_t channels) {
    return channels == 1 ? QCoreApplication::translate("SoundRowTexts", "单声")
                         : QCoreApplication::translate("SoundRowTexts", "立体声");
}
