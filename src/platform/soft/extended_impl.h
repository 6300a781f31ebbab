#pragma once

#include "platform/soft/soft_extended.h"

namespace platform {
using Extended = SoftExtended;
}
