#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kestrin::test {

// What the test card's microphone hears: `hz` at a peak of `level`, `from` seconds after the
// capture first started, for `seconds`; silence before and after.
struct TestCardTone {
    double hz = 1000;
    double level = 10000;
    double from = 0.3;
    double seconds = 1.2;
};

// ALSA with nothing but the test card (tests/support/alsa/TestCard.cpp), a sound card that plays
// in real time into a file and whose microphone hears a tone, as the only configuration while
// this lives: no sound server, no hardware, none of the system's devices. The card is "card" and
// ALSA's default, for playing and for recording. `more` is added to the configuration as it is
// (further PCMs, say). As in the system's configuration, every PCM defined is listed by name.
class AlsaTestCard {
  public:
    using Tone = TestCardTone;

    explicit AlsaTestCard(Tone tone = {}, const QString& more = {}) : tone_(tone) {
        heard_ = dir_.filePath(QStringLiteral("heard.raw"));
        const QString config = dir_.filePath(QStringLiteral("asound.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return;
        const QString device =
            QStringLiteral(
                "{ type kestrin_test_card file \"%1\" tone { hz %2 level %3 from %4 "
                "seconds %5 } }")
                .arg(heard_)
                .arg(tone.hz, 0, 'f', 3)
                .arg(tone.level, 0, 'f', 3)
                .arg(tone.from, 0, 'f', 3)
                .arg(tone.seconds, 0, 'f', 3);
        QTextStream(&f) << "defaults.namehint.showall on\n"
                        << "pcm_type.kestrin_test_card { lib \"" << KESTRIN_TEST_CARD << "\" }\n"
                        << "pcm.card " << device << "\n"
                        << "pcm.!default " << device << "\n"
                        << more << "\n";
        if (const char* old = std::getenv("ALSA_CONFIG_PATH")) old_ = QByteArray(old);
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(config));
    }
    ~AlsaTestCard() {
        if (old_)
            qputenv("ALSA_CONFIG_PATH", *old_);
        else
            qunsetenv("ALSA_CONFIG_PATH");
    }
    AlsaTestCard(const AlsaTestCard&) = delete;
    AlsaTestCard& operator=(const AlsaTestCard&) = delete;

    // Exists once the card has played and closed again.
    QString closedPath() const { return heard_ + QStringLiteral(".closed"); }

    // What the card played, in the order it was heard, and when it started playing.
    struct Heard {
        int rate = 0;
        int channels = 0;
        std::chrono::steady_clock::time_point start;
        std::vector<int16_t> mono;  // the mean of the channels

        // When frame `frame` of `mono` had been played to its end.
        std::chrono::steady_clock::time_point playedBy(size_t frame) const {
            return start + std::chrono::nanoseconds(int64_t(double(frame) * 1e9 / rate));
        }
    };
    // Nothing before the card has started playing.
    std::optional<Heard> heard() const {
        QFile clock(heard_ + QStringLiteral(".clock"));
        if (!clock.open(QIODevice::ReadOnly)) return std::nullopt;
        Heard h;
        long long startNs = 0;
        QTextStream(&clock) >> h.rate >> h.channels >> startNs;
        if (h.rate <= 0 || h.channels <= 0) return std::nullopt;
        h.start = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(startNs));
        QFile raw(heard_);
        if (!raw.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = raw.readAll();
        const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
        const size_t frames = size_t(bytes.size()) / sizeof(int16_t) / size_t(h.channels);
        h.mono.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < h.channels; ++c) sum += s[i * size_t(h.channels) + size_t(c)];
            h.mono[i] = int16_t(sum / h.channels);
        }
        return h;
    }

    const Tone& tone() const { return tone_; }

    // When the capture first started, and at what rate; nothing before it has.
    struct Captured {
        int rate = 0;
        int channels = 0;
        std::chrono::steady_clock::time_point start;

        // When the microphone stops hearing the tone.
        std::chrono::steady_clock::time_point toneEnd(const Tone& t) const {
            return start + std::chrono::nanoseconds(int64_t((t.from + t.seconds) * 1e9));
        }
    };
    std::optional<Captured> captured() const {
        QFile clock(heard_ + QStringLiteral(".capture.clock"));
        if (!clock.open(QIODevice::ReadOnly)) return std::nullopt;
        Captured c;
        long long startNs = 0;
        QTextStream(&clock) >> c.rate >> c.channels >> startNs;
        if (c.rate <= 0 || c.channels <= 0) return std::nullopt;
        c.start = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(startNs));
        return c;
    }

  private:
    Tone tone_;
    QTemporaryDir dir_;
    QString heard_;
    std::optional<QByteArray> old_;
};

}  // namespace kestrin::test
