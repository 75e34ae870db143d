#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::telephony::modem {

// How the modem carries voice samples on the serial line (8000 samples a second).
enum class Coding { Linear16, Ulaw, Alaw, Linear8 };

struct Compression {
    int id = 0;  // the number AT+VSM takes
    Coding coding = Coding::Linear16;
    QString name;  // as the modem spells it
};

// The compression to use from the lines of an AT+VSM=? answer, read leniently (chipsets number
// and spell them differently, and some leave out the bits): one that offers 8000 Hz, 16-bit
// linear where there is one, else u-law, else a-law, else 8-bit linear. None when the modem
// offers none of them at 8000 Hz.
std::optional<Compression> chooseCompression(const QStringList& lines);

// 16-bit samples to the modem's bytes (before DLE shielding), appended to `out`.
void encodeSamples(const int16_t* samples, size_t count, Coding coding, std::string& out);

// The modem's bytes (after DLE shielding is undone) to 16-bit samples. Keeps the odd byte of a
// 16-bit sample split between two reads.
class SampleDecoder {
  public:
    explicit SampleDecoder(Coding coding) : coding_(coding) {}
    void decode(const std::string& bytes, std::vector<int16_t>& out);

  private:
    Coding coding_;
    std::optional<uint8_t> low_;
};

}  // namespace platform::telephony::modem
