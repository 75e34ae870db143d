#include "platform/sound/alsa/AlsaNames.h"

#include "platform/sound/Backend.h"

namespace platform::sound {

namespace {

// What is left of a device's name once the words it shares with its card's name are passed
// over. The two names are walked together: each run of equal characters that ends at a word's
// end in the device's name moves the device's start past it; the card's name then moves on to
// its next word, whether or not the run got that far.
QString withoutCardWords(const QString& device, const QString& card) {
    qsizetype start = 0;  // always at the end of a word of `device`, or its beginning
    qsizetype c = 0;
    while (c < card.size()) {
        qsizetype d = start;
        while (d < device.size() && c < card.size() && device[d] == card[c]) {
            ++d;
            ++c;
            if (d == device.size() || device[d] == QLatin1Char(' ')) start = d;
        }
        while (c < card.size() && card[c++] != QLatin1Char(' ')) {
        }
    }
    if (start == device.size()) return QStringLiteral("-");
    while (start < device.size() && device[start] == QLatin1Char(' ')) ++start;
    // A separator of its own goes too: the list's name has one already.
    if (start + 1 < device.size() &&
        (device[start] == QLatin1Char('-') || device[start] == QLatin1Char(':')) &&
        device[start + 1] == QLatin1Char(' '))
        start += 2;
    return device.mid(start);
}

}  // namespace

QString hardwareDeviceName(const QString& card, const QString& device, int cardIndex,
                           int deviceIndex) {
    return QStringLiteral("%1: %2 (hw:%3,%4)")
        .arg(card, withoutCardWords(device, card))
        .arg(cardIndex)
        .arg(deviceIndex);
}

QString alsaDeviceGuid(const QString& name, bool playback) {
    return stableGuid(QStringLiteral("portaudio/ALSA/%1/%2")
                          .arg(playback ? QStringLiteral("out") : QStringLiteral("in"), name));
}

}  // namespace platform::sound
