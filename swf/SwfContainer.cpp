#include "swf/SwfFile.h"
