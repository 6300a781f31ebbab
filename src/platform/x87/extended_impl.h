#pragma once

#include "platform/x87/x87_extended.h"

namespace platform {
using Extended = X87Extended;
}
