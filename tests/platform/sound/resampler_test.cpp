// The converters between a sound's format and a device's: a tone must keep its pitch, its level
// and its length, whatever the pieces the device asks for, and the device thread's calls must not
// allocate.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/Error.h"
#include "platform/sound/Resampler.h"
#include "support/Signal.h"

using namespace kestrin::test;
using platform::sound::CaptureConverter;
using platform::sound::convertSource;

namespace {

// Counts the allocations made by this thread while `counting` is set.
thread_local bool counting = false;
thread_local int allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Conversion {
    int fromRate, fromChannels, toRate, toChannels;
};

std::string name(const testing::TestParamInfo<Conversion>& info) {
    const Conversion& c = info.param;
    return std::to_string(c.fromRate) + "x" + std::to_string(c.fromChannels) + "_to_" +
           std::to_string(c.toRate) + "x" + std::to_string(c.toChannels);
}

constexpr double kHz = 1000;
constexpr double kAmplitude = 12000;
constexpr double kSeconds = 0.5;

// Every channel of the result carries the tone at its pitch and level over the whole length.
void expectTone(const std::vector<int16_t>& out, int rate, int channels) {
    const double expectedFrames = kSeconds * rate;
    ASSERT_NEAR(double(out.size()) / channels, expectedFrames, 2) << "length changed";
    for (int c = 0; c < channels; ++c) {
        const auto ch = channel(out, channels, c);
        // Away from the edges, where the converter's filter rings in and out.
        const size_t edge = ch.size() / 10;
        const int16_t* middle = ch.data() + edge;
        const size_t n = ch.size() - 2 * edge;
        EXPECT_NEAR(frequency(middle, n, rate), kHz, 1.0) << "channel " << c;
        EXPECT_NEAR(rms(middle, n), kAmplitude / std::sqrt(2.0), kAmplitude * 0.02)
            << "channel " << c;
        const Span span = loudSpan(ch, int(kAmplitude / 2));
        EXPECT_NEAR(double(span.length()) / rate, kSeconds, 0.003) << "channel " << c;
    }
}

class SourceConversion : public testing::TestWithParam<Conversion> {};

TEST_P(SourceConversion, KeepsPitchLevelAndLengthWhateverTheReadSizes) {
    const Conversion c = GetParam();
    auto source = std::make_shared<VectorSource>(
        tone(kHz, c.fromRate, c.fromChannels, kSeconds, kAmplitude), c.fromRate, c.fromChannels);
    auto converted = convertSource(source, c.toRate, c.toChannels);
    ASSERT_EQ(converted->sampleRate(), c.toRate);
    ASSERT_EQ(converted->channels(), c.toChannels);

    // Devices ask for odd and changing amounts; a short read means the end, so only the last
    // one may come back short.
    const size_t sizes[] = {1, 441, 37, 4096, 160, 1024};
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(4096 * static_cast<size_t>(c.toChannels));
    for (size_t i = 0;; ++i) {
        const size_t want = sizes[i % std::size(sizes)];
        counting = true;
        const size_t got = converted->read(buffer.data(), want);
        counting = false;
        out.insert(out.end(), buffer.begin(),
                   buffer.begin() + static_cast<long>(got * c.toChannels));
        if (got < want) break;
        ASSERT_LT(out.size(), 10u * 48000 * 2) << "never ends";
    }
    EXPECT_EQ(allocations, 0) << "read() allocated";
    allocations = 0;
    EXPECT_TRUE(source->ended());
    EXPECT_EQ(converted->read(buffer.data(), 100), 0u) << "reads on after the end";
    expectTone(out, c.toRate, c.toChannels);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SourceConversion,
    testing::Values(Conversion{44100, 2, 8000, 1}, Conversion{8000, 1, 48000, 1},
                    Conversion{8000, 1, 44100, 2}, Conversion{44100, 2, 44100, 1},
                    Conversion{22050, 1, 22050, 2}, Conversion{48000, 2, 44100, 2}),
    name);

TEST(SourceConversionMix, StereoBecomesMonoByAveraging) {
    struct Case {
        std::vector<double> signs;
        double level;  // of the mono result, relative to one channel
    };
    for (const Case& m : {Case{{1, 0}, 0.5}, Case{{1, -1}, 0.0}, Case{{1, 1}, 1.0}}) {
        for (int toRate : {44100, 8000}) {
            auto converted =
                convertSource(std::make_shared<VectorSource>(
                                  tone(kHz, 44100, 2, kSeconds, kAmplitude, m.signs), 44100, 2),
                              toRate, 1);
            std::vector<int16_t> out(static_cast<size_t>(toRate));
            out.resize(converted->read(out.data(), out.size()));
            const size_t edge = out.size() / 10;
            EXPECT_NEAR(
                rms(out.data() + edge, out.size() - 2 * edge) / (kAmplitude / std::sqrt(2.0)),
                m.level, 0.02)
                << "right channel x" << m.signs[1] << " at " << toRate << " Hz";
        }
    }
}

TEST(SourceConversionMix, RefusesImpossibleFormats) {
    auto source = std::make_shared<VectorSource>(std::vector<int16_t>{}, 8000, 1);
    EXPECT_THROW(convertSource(source, 0, 1), platform::Error);
    EXPECT_THROW(convertSource(source, 8000, 0), platform::Error);
}

// The converter takes rates up to 256 times apart; beyond that a sound would never end.
TEST(SourceConversionMix, RefusesRatesTooFarApartAndTakesThoseJustWithin) {
    struct Case {
        int from, to;
        bool converts;
    } cases[] = {
        {1, 8000, false}, {20, 8000, false},     {3000000, 8000, false}, {31, 8000, false},
        {32, 8000, true}, {2000000, 8000, true}, {1, 48000, false},      {8000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " Hz to " + std::to_string(c.to) + " Hz");
        // A fiftieth of a second, and never less than a few frames.
        const auto frames = static_cast<size_t>(std::max(64, c.from / 50));
        auto source = std::make_shared<VectorSource>(std::vector<int16_t>(frames), c.from, 1);
        if (c.converts) {
            auto converted = convertSource(source, c.to, 1);
            std::vector<int16_t> out(1 << 16);
            EXPECT_GT(converted->read(out.data(), out.size()), 0u);
        } else {
            EXPECT_THROW(convertSource(source, c.to, 1), platform::Error);
        }
        if (c.to != CaptureConverter::kRate) continue;
        auto sink = std::make_shared<CollectingSink>();
        if (c.converts) {
            EXPECT_NO_THROW(CaptureConverter(sink, c.from, 1));
        } else {
            EXPECT_THROW(CaptureConverter(sink, c.from, 1), platform::Error);
        }
    }
}

class CaptureConversion : public testing::TestWithParam<Conversion> {};

TEST_P(CaptureConversion, DeliversEightKilohertzMonoWithPitchAndLevelKept) {
    const Conversion c = GetParam();
    auto sink = std::make_shared<CollectingSink>();
    sink->reserve(16000);  // so that any allocation counted is the converter's
    CaptureConverter converter(sink, c.fromRate, c.fromChannels);
    const auto input = tone(kHz, c.fromRate, c.fromChannels, 1.0, kAmplitude);
    // In the pieces a device delivers, which rarely divide the rate evenly.
    const size_t pieces[] = {441, 4410, 1, 1024, 97};
    const size_t frames = input.size() / static_cast<size_t>(c.fromChannels);
    for (size_t f = 0, i = 0; f < frames; f += pieces[i++ % std::size(pieces)]) {
        const size_t n = std::min(pieces[i % std::size(pieces)], frames - f);
        counting = true;
        converter.write(input.data() + f * static_cast<size_t>(c.fromChannels), n);
        counting = false;
    }
    EXPECT_EQ(allocations, 0) << "write() allocated";
    allocations = 0;
    const auto out = sink->samples();
    // No flush on capture: the converter may hold back its filter's delay, 20 ms at most.
    EXPECT_LE(out.size(), 8002u);
    EXPECT_GE(out.size(), 8000u - 160u);
    const size_t edge = out.size() / 10;
    EXPECT_NEAR(frequency(out.data() + edge, out.size() - 2 * edge, 8000), kHz, 1.0);
    EXPECT_NEAR(rms(out.data() + edge, out.size() - 2 * edge), kAmplitude / std::sqrt(2.0),
                kAmplitude * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Devices, CaptureConversion,
                         testing::Values(Conversion{48000, 2, 8000, 1},
                                         Conversion{44100, 1, 8000, 1},
                                         Conversion{8000, 1, 8000, 1},
                                         Conversion{16000, 2, 8000, 1},
                                         Conversion{4000, 1, 8000, 1}),
                         name);

}  // namespace
