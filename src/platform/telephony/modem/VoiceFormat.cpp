/*
 * Picks the voice compression to use from a modem's answer and converts between 16-bit samples and
 * that compression's bytes. chooseCompression() maps each line to a Coding through codingOf() and
 * keeps the best by rank(). That Coding then steers encodeSamples() on the way out and
 * SampleDecoder on the way in, and both sides must use the same one. Encoding keeps no state, but
 * a decoder may hold half a sample between calls, so each byte stream needs its own.
 */
#include "platform/telephony/modem/VoiceFormat.h"

#include <QRegularExpression>
#include <algorithm>

namespace platform::telephony::modem {

namespace {

std::optional<Coding> codingOf(const QString& name, int bits) {
    const QString n = name.toUpper().remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    if (n.contains(QLatin1String("ULAW")) || n.contains(QLatin1String("G711U")) ||
        n.contains(QLatin1String("G.711U")) || n.contains(QLatin1String("MULAW")))
        return Coding::Ulaw;
    if (n.contains(QLatin1String("ALAW")) || n.contains(QLatin1String("G711A")) ||
        n.contains(QLatin1String("G.711A")))
        return Coding::Alaw;
    // "UNSIGNEDPCM" contains "SIGNEDPCM", hence the extra test. Signed PCM counts only when the
    // modem states 16 bits.
    if (n.contains(QLatin1String("16BITLINEAR")) ||
        (n.contains(QLatin1String("SIGNEDPCM")) && !n.contains(QLatin1String("UNSIGNED")) &&
         bits == 16))
        return Coding::Linear16;
    // Unsigned PCM with no bits given (0) is taken as 8-bit.
    if (n.contains(QLatin1String("8BITLINEAR")) ||
        (n.contains(QLatin1String("UNSIGNEDPCM")) && (bits == 8 || bits == 0)))
        return Coding::Linear8;
    return std::nullopt;
}

// A lower rank is preferred.
int rank(Coding c) {
    switch (c) {
        case Coding::Linear16:
            return 0;
        case Coding::Ulaw:
            return 1;
        case Coding::Alaw:
            return 2;
        case Coding::Linear8:
            return 3;
    }
    return 4;
}

// The bias puts a bit at 0x80 or above, so the search for the highest set bit ends with an
// exponent from 0 to 7; the clip keeps the biased sum within 32767. For 1000 the sum is 1132, the
// exponent 3 and the mantissa 1, and 0x31 inverted gives 0xCE.
uint8_t ulawOf(int16_t sample) {
    constexpr int kBias = 0x84, kClip = 32635;
    int s = sample;
    const uint8_t sign = s < 0 ? 0x80 : 0;
    if (s < 0) s = -s;
    s = std::min(s, kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Undoes ulawOf() up to rounding: 0xCE inverts to 0x31, (8 + 132) << 3 is 1120, and taking off the
// bias gives 988 for the original 1000.
int16_t fromUlaw(uint8_t byte) {
    const int u = ~byte & 0xFF;
    const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

// For 1000, s is 125, the exponent 2 and the mantissa 15, so 0xAF ^ 0x55 gives 0xFA.
uint8_t alawOf(int16_t sample) {
    int s = sample >> 3;  // 13 bits
    uint8_t sign = 0x80;
    if (s < 0) {
        sign = 0;
        // Maps -1 to 0 and -4096 to 4095, so the magnitude of the lowest sample still fits in 12
        // bits.
        s = -s - 1;
    }
    int exponent = 0;
    for (int v = s >> 5; v > 0 && exponent < 7; v >>= 1) ++exponent;
    const int mantissa = exponent == 0 ? (s >> 1) & 0x0F : (s >> exponent) & 0x0F;
    return static_cast<uint8_t>((sign | (exponent << 4) | mantissa) ^ 0x55);
}

int16_t fromAlaw(uint8_t byte) {
    const int a = byte ^ 0x55;
    const int exponent = (a & 0x70) >> 4;
    int t = (a & 0x0F) << 4;
    // Adds half a step to land mid-interval, so no byte decodes to 0: silence comes back as 8.
    // 0xFA gives (240 + 264) << 1, which is 1008.
    t = exponent == 0 ? t + 8 : (t + 0x108) << (exponent - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

}  // namespace

std::optional<Compression> chooseCompression(const QStringList& lines) {
    static const QRegularExpression entry(QStringLiteral("^\\s*(\\d+)\\s*,\\s*\"([^\"]*)\"(.*)$"));
    static const QRegularExpression number(QStringLiteral("\\d+"));
    std::optional<Compression> best;
    for (const QString& line : lines) {
        const auto m = entry.match(line);
        if (!m.hasMatch()) continue;
        const QString rest = m.captured(3);
        // The bits follow the name where the modem gives them; the rates are in parentheses.
        int bits = 0;
        const QStringList fields = rest.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!fields.isEmpty() && !fields.first().contains(QLatin1Char('(')))
            bits = fields.first().trimmed().toInt();
        bool has8k = false;
        const qsizetype paren = rest.indexOf(QLatin1Char('('));
        // Compares whole runs of digits, so 18000 does not pass for 8000.
        for (auto it = number.globalMatch(paren < 0 ? QString() : rest.mid(paren)); it.hasNext();)
            if (it.next().captured() == QLatin1String("8000")) has8k = true;
        const auto coding = codingOf(m.captured(2), bits);
        if (!coding || !has8k) continue;
        // The strict comparison keeps the earlier line when two have the same coding.
        if (!best || rank(*coding) < rank(best->coding))
            best = Compression{m.captured(1).toInt(), *coding, m.captured(2)};
    }
    return best;
}

void encodeSamples(const int16_t* samples, size_t count, Coding coding, std::string& out) {
    for (size_t i = 0; i < count; ++i) {
        const int16_t s = samples[i];
        switch (coding) {
            case Coding::Linear16:
                // Low byte first, the order in which SampleDecoder joins them.
                out.push_back(static_cast<char>(s & 0xFF));
                out.push_back(static_cast<char>((s >> 8) & 0xFF));
                break;
            case Coding::Ulaw:
                out.push_back(static_cast<char>(ulawOf(s)));
                break;
            case Coding::Alaw:
                out.push_back(static_cast<char>(alawOf(s)));
                break;
            case Coding::Linear8:
                // Centres silence on 128: -32768 becomes 0 and 32767 becomes 255.
                out.push_back(static_cast<char>((s >> 8) + 128));
                break;
        }
    }
}

void SampleDecoder::decode(const std::string& bytes, std::vector<int16_t>& out) {
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        switch (coding_) {
            case Coding::Linear16:
                // The first byte of a pair waits in low_, across calls if need be. Bytes 0x34 and
                // 0x12 make 0x1234. It is an optional because 0 is a valid low byte.
                if (!low_) {
                    low_ = b;
                } else {
                    out.push_back(static_cast<int16_t>(*low_ | (b << 8)));
                    low_.reset();
                }
                break;
            case Coding::Ulaw:
                out.push_back(fromUlaw(b));
                break;
            case Coding::Alaw:
                out.push_back(fromAlaw(b));
                break;
            case Coding::Linear8:
                out.push_back(static_cast<int16_t>((b - 128) * 256));
                break;
        }
    }
}

}  // namespace platform::telephony::modem
