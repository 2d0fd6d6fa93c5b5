#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "swf/SoundFileInfo.h"

// The texts a list row shows for a sound file record.

// "%02d:%02d:%02d" of a number of seconds.
QString DurationText(uint32_t seconds);
// The record's length in whole seconds, at least one second (also for a
// record without a sample rate).
QString SoundDurationText(const SoundFileInfo& record);
// The sample rate in kHz with one decimal: "22.1 kHz".
QString SampleRateText(uint32_t sampleRate);
// "单声" for one channel, "立体声" otherwise.
QString ChannelsText(uint16_t channels);
