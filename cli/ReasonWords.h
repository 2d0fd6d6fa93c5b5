#pragma once

// How sonfex-cli words a reason: in English, the words its stderr lines and
// JSON "reason" fields have always had.

#include <string>

#include "files/Reason.h"

namespace cli {

std::string Words(const Reason& reason);

}  // namespace cli
