#pragma once

#include <QString>
#include <cstdint>

// The legacy line lookup: a line's wave device id of a device class.
namespace kestrin::basLine {

// The wave device id (low byte) of `strClass` on the address at the 1-based `intAddress`, or -1.
int32_t GetWaveDeviceId(int16_t intAddress, const QString& strClass);

}  // namespace kestrin::basLine
