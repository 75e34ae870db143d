#pragma once

#include <QString>
#include <memory>

namespace platform::sound {
class SoundService;
class Stream;
}  // namespace platform::sound

namespace kestrin {

// Plays one sound file on the PC's sound device and tells how far it has got. It leaves the
// file alone: playing a message here neither deletes nor moves it.
//
// GUI thread only; the device reads the decoded samples from its own thread.
class MessagePlayer {
  public:
    explicit MessagePlayer(platform::sound::SoundService& sound);
    ~MessagePlayer();

    // Stops what plays and plays `path` from its start. Throws platform::Error (an unreadable
    // file, no device); nothing plays then.
    void play(const QString& path);
    void stop();

    // Whether a file plays and has not reached its end.
    bool playing() const;
    qint64 positionMs() const;
    qint64 lengthMs() const;
    // The file playing or last played, "" when none.
    const QString& file() const { return file_; }

  private:
    class Cursor;
    platform::sound::SoundService& sound_;
    std::shared_ptr<Cursor> cursor_;
    std::unique_ptr<platform::sound::Stream> stream_;
    QString file_;
};

}  // namespace kestrin
