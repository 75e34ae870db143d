/*
 * Checks Speech through its public calls: a text made into sound of plausible length and loudness
 * at two rates, a voice that does not exist, and destruction with work still queued. rms() tells
 * speech from silence, and SpeechLog collects what is logged under one category. The first two
 * tests block in wait() for up to 20 s, then call sound() to see what the first outcome left
 * behind.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <mutex>

#include "speech/Speech.h"

namespace speech::test {
namespace {

using namespace std::chrono_literals;

// Root mean square of the samples. It reads one sample per frame, which fits the mono sound tested
// here; no frames gives 0 instead of a division by zero.
double rms(const platform::sound::PcmData& pcm) {
    double sum = 0;
    for (size_t i = 0; i < pcm.frames(); ++i) sum += double(pcm.data()[i]) * pcm.data()[i];
    return pcm.frames() ? std::sqrt(sum / double(pcm.frames())) : 0;
}

// The warnings of the speech log while it lives.
class SpeechLog {
  public:
    // The list is static and outlives each object, so lines of an earlier one are cleared before
    // the handler goes in.
    SpeechLog() {
        std::lock_guard lock(mutex);
        lines.clear();
        previous = qInstallMessageHandler(&SpeechLog::handle);
    }
    ~SpeechLog() { qInstallMessageHandler(previous); }
    QStringList taken() {
        std::lock_guard lock(mutex);
        return lines;
    }

  private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        // Other categories are dropped, not passed on to the previous handler.
        if (QLatin1String(context.category) != QLatin1String("kestrin.speech")) return;
        std::lock_guard lock(mutex);
        lines << text;
    }
    // Static because a Qt message handler is a plain function without an object. Hence only one
    // SpeechLog may live at a time: a second would clear the first one's lines and overwrite its
    // saved handler.
    static inline std::mutex mutex;
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
};

const QString greeting = QStringLiteral("Hello. Please leave a message after the tone.");

TEST(Speech, MakesATextOnceAsAudibleSpeechAtTheAskedRate) {
    size_t framesAt8k = 0;
    for (int rate : {8000, 16000}) {
        SCOPED_TRACE(rate);
        Speech speech(Speech::Options{rate, {}});
        const Speech::Sound made = speech.wait(greeting, 20s);
        ASSERT_EQ(made.state, Speech::State::Ready);
        ASSERT_TRUE(made.pcm);
        EXPECT_EQ(made.pcm->rate(), rate);
        EXPECT_EQ(made.pcm->channels(), 1);
        const double seconds = double(made.pcm->frames()) / rate;
        EXPECT_GT(seconds, 1.5);
        EXPECT_LT(seconds, 6.0);
        EXPECT_GT(rms(*made.pcm), 500.0) << "speech, not silence";
        EXPECT_TRUE(speech.available());
        // Kept: asking again hands out the same sound, made no second time.
        EXPECT_EQ(speech.sound(greeting).pcm, made.pcm);
        EXPECT_TRUE(speech.idle(0ms));
        // Relies on 8000 coming first in the list: the 16000 pass then expects twice the frames
        // for the same text, within 0.01.
        if (rate == 8000) {
            framesAt8k = made.pcm->frames();
        } else {
            EXPECT_NEAR(double(made.pcm->frames()) / double(framesAt8k), 2.0, 0.01);
        }
    }
}

TEST(Speech, AMissingVoiceMakesSpeechUnavailableWithOneLogLine) {
    SpeechLog log;
    Speech speech(Speech::Options{8000, "no-such-voice"});
    EXPECT_EQ(speech.wait(greeting, 20s).state, Speech::State::Failed);
    EXPECT_FALSE(speech.available());
    // Later texts fail at once, and the log says it only the first time.
    EXPECT_EQ(speech.sound(QStringLiteral("You have no messages.")).state, Speech::State::Failed);
    // Waiting for idle before reading the log lets a late second line be counted too.
    EXPECT_TRUE(speech.idle(20s));
    const QStringList lines = log.taken();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("no-such-voice")));
}

TEST(Speech, ADestroyedSpeechDropsWhatIsStillQueued) {
    auto speech = std::make_unique<Speech>();
    for (int i = 0; i < 20; ++i) speech->prepare(QStringLiteral("Message %1.").arg(i));
    speech.reset();  // must neither hang nor touch freed state (the sanitizers watch)
    SUCCEED();
}

}  // namespace
}  // namespace speech::test
