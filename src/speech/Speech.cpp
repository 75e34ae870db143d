/*
 * Turns texts into PCM on one worker thread and keeps the results in a cache. prepare(), sound()
 * and wait() all go through lookup(), which files an unknown text as Pending and queues its key
 * with the voice to use. run() takes keys off the queue, synthesizes and resamples without holding
 * the lock, then writes the result into the cache entry and signals made_. mutex_ guards the
 * cache, the queue, making_ and stopping_; broken_ is atomic so that it can be read without the
 * lock. The first failure sets broken_ for good, and later texts fail without the library being
 * called.
 */
#include "speech/Speech.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <cstring>

#include "platform/Error.h"
#include "platform/sound/Resampler.h"
#include "speech/Espeak.h"

namespace speech {

Q_LOGGING_CATEGORY(lcSpeech, "kestrin.speech")

namespace {

// Enough for a call's texts and every message's announcement; older ones are made again.
constexpr size_t maxCached = 64;

// The library's sound, read once by the converter.
class SamplesSource : public platform::sound::PlaybackSource {
  public:
    // Keeps only a reference, so the samples must outlive the source and any reader built on it;
    // convert() keeps both within its own call.
    SamplesSource(int rate, const std::vector<int16_t>& samples) : rate_(rate), samples_(samples) {}
    int sampleRate() const override { return rate_; }
    int channels() const override { return 1; }
    size_t read(int16_t* out, size_t frames) override {
        const size_t n = std::min(frames, samples_.size() - pos_);
        if (n > 0) std::memcpy(out, samples_.data() + pos_, n * sizeof(int16_t));
        pos_ += n;
        return n;
    }

  private:
    int rate_;
    const std::vector<int16_t>& samples_;
    size_t pos_ = 0;
};

// The division needs a fromRate above zero, which run() checks first. One second at 22050 Hz
// brought to 8000 reserves 22050 * 8000 / 22050 + 64 = 8064 samples.
std::vector<int16_t> convert(int fromRate, const std::vector<int16_t>& samples, int toRate) {
    auto reader = platform::sound::convertSource(std::make_shared<SamplesSource>(fromRate, samples),
                                                 toRate, 1);
    std::vector<int16_t> out;
    out.reserve(samples.size() * static_cast<size_t>(toRate) / static_cast<size_t>(fromRate) + 64);
    int16_t block[1024];
    for (;;) {
        const size_t n = reader->read(block, std::size(block));
        out.insert(out.end(), block, block + n);
        // A short block marks the end of the sound; its samples have already been appended.
        if (n < std::size(block)) break;
    }
    return out;
}

}  // namespace

Speech::Speech(Options options) : options_(std::move(options)) {
    worker_ = std::thread([this] { run(); });
}

Speech::~Speech() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

QByteArray Speech::textsVoice() {
    // The voice goes with the translation, so that texts are never read in another language.
    return QCoreApplication::translate("speech::Speech", "en",
                                       "the espeak-ng voice that reads these texts")
        .toLatin1();
}

QByteArray Speech::voice() const {
    return options_.voice.isEmpty() ? textsVoice() : options_.voice;
}

// The voice is part of the key, so a text asked for after a change of language is made anew: "en",
// a line break, then the text.
QString Speech::key(const QString& text) const {
    return QString::fromLatin1(voice()) + QLatin1Char('\n') + text;
}

Speech::Sound Speech::lookup(const QString& text) {
    const QString k = key(text);
    auto it = cache_.find(k);
    if (it == cache_.end()) {
        // A full cache drops every finished entry, failed ones too. Pending ones stay because the
        // worker still has to deliver into them, so the map can grow past the limit. Sound already
        // handed out lives on through its shared pointer.
        if (cache_.size() >= maxCached)
            std::erase_if(cache_, [](const auto& e) { return e.second.state != State::Pending; });
        Entry entry;
        if (broken_.load()) {
            entry.state = State::Failed;
        } else {
            // The voice is settled here, on the caller's thread, and travels with the key.
            queue_.emplace_back(k, voice());
            wake_.notify_one();
        }
        it = cache_.emplace(k, std::move(entry)).first;
    }
    return {it->second.state, it->second.pcm};
}

void Speech::prepare(const QString& text) {
    std::lock_guard lock(mutex_);
    lookup(text);
}

Speech::Sound Speech::sound(const QString& text) {
    std::lock_guard lock(mutex_);
    return lookup(text);
}

Speech::Sound Speech::wait(const QString& text, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    Sound s = lookup(text);
    // The deadline is fixed once, because made_ also fires for other texts and each wake-up would
    // otherwise restart the full limit.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (s.state == State::Pending) {
        if (made_.wait_until(lock, until) == std::cv_status::timeout) return lookup(text);
        s = lookup(text);
    }
    return s;
}

bool Speech::idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return made_.wait_for(lock, limit, [this] { return queue_.empty() && making_ == 0; });
}

void Speech::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        auto [k, voice] = std::move(queue_.front());
        queue_.pop_front();
        // Counts the text that has left the queue but is not finished, so idle() does not report
        // true too early.
        ++making_;
        const bool broken = broken_.load();
        lock.unlock();

        Entry entry;
        entry.state = State::Failed;
        if (!broken) {
            // Cuts off the voice at the first line break only; a text with line breaks of its own
            // comes through whole.
            const QString text = k.section(QLatin1Char('\n'), 1, -1);
            EspeakResult made = espeakSynthesize(text.toUtf8(), voice);
            if (made.rate > 0) {
                try {
                    entry.pcm = std::make_shared<const platform::sound::PcmData>(
                        options_.rate, 1, convert(made.rate, made.samples, options_.rate));
                    entry.state = State::Ready;
                } catch (const platform::Error& e) {
                    made.error = e.description();
                }
            }
            // exchange() returns the former value, so the warning is logged for the first failure
            // alone. A failed conversion counts as much as a failed synthesis.
            if (entry.state == State::Failed && !broken_.exchange(true))
                qCWarning(lcSpeech).noquote()
                    << QStringLiteral(
                           "Speech is unavailable: %1; the greeting is the beep alone "
                           "and remote playback is silent.")
                           .arg(made.error);
        }

        lock.lock();
        --making_;
        auto it = cache_.find(k);
        if (it != cache_.end()) it->second = std::move(entry);
        made_.notify_all();
    }
}

}  // namespace speech
