#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The small interface every sound-device backend implements: the PC's sound (the desktop's sound
// server, or ALSA where none answers), a telephone line's audio, the virtual devices of the
// tests.
//
// Threads: start() and the destruction of a Stream happen on the GUI thread. A backend calls
// PlaybackSource::read and CaptureSink::write from its own thread (or the GUI thread, for the
// virtual devices); both are safe to call from one thread other than the GUI thread. Destroying a
// Stream returns only once the backend no longer touches its source or sink.
namespace platform::sound {

// Interleaved signed 16-bit PCM, pulled by a playing device.
class PlaybackSource {
  public:
    virtual ~PlaybackSource() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Fills up to `frames` frames; returns the number written. Fewer than asked means the end.
    virtual size_t read(int16_t* out, size_t frames) = 0;
    // Told by a reader that stops before the end (its converter failed) and reads no more: the
    // sound has ended all the same. Called on the reading thread.
    virtual void abandon() {}
    // Whether the sound comes as it happens (what a line hears) rather than held whole: a device
    // then holds no more of it ahead than it must and takes it in small pieces.
    virtual bool live() const { return false; }
};

// Where a capturing device delivers 8000 Hz mono signed 16-bit PCM, whatever its own rate.
class CaptureSink {
  public:
    virtual ~CaptureSink() = default;
    virtual void write(const int16_t* samples, size_t count) = 0;
};

// A running playback or capture; destroying it stops it.
class Stream {
  public:
    virtual ~Stream() = default;
    // For a playback whose source has ended: whether the device has played its last sample.
    // Thread-safe. A backend that cannot tell says true, and the end then counts from the moment
    // the source was read to its end.
    virtual bool playedOut() const { return true; }
    // For a playback: how many frames of the source the device has played, where it can tell.
    // Thread-safe.
    virtual std::optional<uint64_t> framesHeard() const { return std::nullopt; }
    // Whether the stream has stopped for good by itself (its device or server went away).
    // Thread-safe.
    virtual bool broken() const { return false; }
    // For a capture: false when the device knows that nothing at all reached it from its
    // source while it ran (a telephone line whose caller never sent one packet). A sound card
    // always hears something.
    virtual bool heardSource() const { return true; }
};

struct DeviceInfo {
    QString name;  // the driver module name the enumerations report, e.g. "WaveOut 0"
    QString guid;  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", the same across runs
};

class OutputDevice {
  public:
    virtual ~OutputDevice() = default;
    virtual DeviceInfo info() const = 0;
    // Plays `source` until it ends or the stream is destroyed. Throws platform::Error.
    virtual std::unique_ptr<Stream> start(std::shared_ptr<PlaybackSource> source) = 0;
};

class InputDevice {
  public:
    virtual ~InputDevice() = default;
    virtual DeviceInfo info() const = 0;
    // Whether the device delivers samples of this width (8 or 16 bits) at 8000 Hz mono.
    virtual bool supportsBits(int bits) const = 0;
    // Captures into `sink` until the stream is destroyed. Throws platform::Error.
    virtual std::unique_ptr<Stream> start(std::shared_ptr<CaptureSink> sink) = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::vector<std::shared_ptr<OutputDevice>> outputs() = 0;
    virtual std::vector<std::shared_ptr<InputDevice>> inputs() = 0;
    // The devices that "" selects, when this backend has them.
    virtual std::shared_ptr<OutputDevice> defaultOutput() { return nullptr; }
    virtual std::shared_ptr<InputDevice> defaultInput() { return nullptr; }
};

// A device identifier in GUID form derived from a stable text (backend, host API, name), so the
// same device keeps its identifier across runs.
QString stableGuid(const QString& seed);

}  // namespace platform::sound
