#pragma once

// libre and librem, as C headers. Only the SIP provider's sources include this; they are built
// with the feature macros these headers expect.
extern "C" {
#include <re.h>
#include <rem.h>
}
