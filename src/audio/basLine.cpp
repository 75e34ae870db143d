#include "audio/basLine.h"

namespace kestrin::basLine {

int32_t GetWaveDeviceId(int16_t, const QString&) { return -1; }

}  // namespace kestrin::basLine
