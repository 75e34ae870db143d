/*
 * Builds 8000 Hz samples of key tones, finding both frequencies of a key from its place in a 4 by
 * 4 table.
 */
#include "platform/telephony/modem/KeyTones.h"

#include <cmath>
#include <numbers>
#include <string>

namespace platform::telephony::modem {

std::vector<int16_t> keyTones(const QString& keys, int ms) {
    static const char kKeys[] = "123A456B789C*0#D";
    constexpr double kRows[] = {697, 770, 852, 941};
    constexpr double kColumns[] = {1209, 1336, 1477, 1633};
    const size_t length = static_cast<size_t>(ms) * 8;
    std::vector<int16_t> out;
    for (QChar key : keys) {
        // The length 16 leaves out the closing zero, which a character outside Latin-1 turns into;
        // unknown keys are skipped without a pause.
        const char* at = std::char_traits<char>::find(kKeys, 16, key.toUpper().toLatin1());
        if (!at) continue;
        const auto index = at - kKeys;
        // '5' is at index 5: row 1 and column 1, so 770 and 1336 Hz.
        const double low = kRows[index / 4], high = kColumns[index % 4];
        for (size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / 8000.0;
            const double v = std::sin(2 * std::numbers::pi * low * t) +
                             std::sin(2 * std::numbers::pi * high * t);
            // Two sines add up to 2 at most, so samples stay within 16000 and fit int16_t.
            out.push_back(static_cast<int16_t>(v * 8000));
        }
        out.insert(out.end(), length, int16_t{0});
    }
    return out;
}

}  // namespace platform::telephony::modem
