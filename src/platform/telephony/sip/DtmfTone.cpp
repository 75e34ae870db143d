/*
 * Finds a key in a 4 by 4 keypad stored row by row and mixes the sine waves of its row and column
 * into 16-bit samples.
 */
#include "platform/telephony/sip/DtmfTone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace platform::telephony::sip {

std::vector<int16_t> dtmfTone(char key, int ms) {
    static constexpr char kKeys[] = "123A456B789C*0#D";
    static constexpr double kRow[] = {697, 770, 852, 941};
    static constexpr double kColumn[] = {1209, 1336, 1477, 1633};
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    const char* at = std::find(kKeys, kKeys + 16, k);
    if (k == 0 || at == kKeys + 16) return {};
    // '6' is at index 6: 6 / 4 = 1 picks 770 Hz and 6 % 4 = 2 picks 1477 Hz.
    const auto index = at - kKeys;
    const double low = kRow[index / 4], high = kColumn[index % 4];

    constexpr int kRate = 8000;
    constexpr double kAmplitude =
        9000;  // per frequency, about -11 dBm0: well inside detectors' range
    const int n = kRate * ms / 1000, ramp = kRate * 4 / 1000;
    std::vector<int16_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The first and last samples get gain 0. At 200 ms, n is 1600 and each ramp 32 samples;
        // both sines peaking together reach 18000, which fits int16_t.
        const double gain =
            std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(n - 1 - i) / ramp});
        const double v =
            std::sin(2 * std::numbers::pi * low * t) + std::sin(2 * std::numbers::pi * high * t);
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(kAmplitude * gain * v));
    }
    return out;
}

}  // namespace platform::telephony::sip
