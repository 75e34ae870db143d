#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sound/PcmData.h"

// Speech made from text at run time, for the telephone line and the PC: the default greeting
// and the announcements of remote playback.
namespace speech {

// Makes each text into sound once, ahead of its use, and keeps it.
//
// Threads: every public member is called on one thread, the owner's (the GUI thread), and none
// of them waits for the speech library except wait() and idle(), which wait only as long as they
// are told. The texts are made on the object's own worker thread, the only one that calls the
// library; the finished sound is handed back under a lock, as immutable PCM that any thread may
// read. The destructor lets the text being made finish and drops the rest.
class Speech {
  public:
    struct Options {
        int rate = 8000;   // of the sound handed out (mono): the telephone line's
        QByteArray voice;  // an espeak-ng voice; empty: the one the texts' language names
    };
    enum class State { Pending, Ready, Failed };
    struct Sound {
        State state = State::Pending;
        std::shared_ptr<const platform::sound::PcmData> pcm;  // when Ready
    };

    explicit Speech(Options options);
    Speech() : Speech(Options{}) {}
    ~Speech();
    Speech(const Speech&) = delete;
    Speech& operator=(const Speech&) = delete;

    // Has the text made, unless it is made or being made.
    void prepare(const QString& text);
    // The text's sound as far as it is made (prepares it when it is not known yet).
    Sound sound(const QString& text);
    // As sound(), waiting up to `limit` for it to be made.
    Sound wait(const QString& text, std::chrono::milliseconds limit);
    // Waits up to `limit` until nothing is left to make; true when nothing is.
    bool idle(std::chrono::milliseconds limit);
    // False once the library or the voice has failed (said once in the log): every text then
    // fails at once.
    bool available() const { return !broken_.load(); }

    // The espeak-ng voice of the language the program's texts are shown in: "de" under the
    // German translation, else "en".
    static QByteArray textsVoice();

  private:
    struct Entry {
        State state = State::Pending;
        std::shared_ptr<const platform::sound::PcmData> pcm;
    };
    void run();
    QString key(const QString& text) const;
    QByteArray voice() const;
    Sound lookup(const QString& text);  // with mutex_ held

    Options options_;
    std::mutex mutex_;
    std::condition_variable wake_;  // work queued, or stopping
    std::condition_variable made_;  // a text finished
    std::map<QString, Entry> cache_;
    std::deque<std::pair<QString, QByteArray>> queue_;  // cache key, voice
    int making_ = 0;
    bool stopping_ = false;
    std::atomic<bool> broken_{false};
    std::thread worker_;
};

}  // namespace speech
