#include "audio/WavToMp3.h"
