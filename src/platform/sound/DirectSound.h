#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/sound/Backend.h"
#include "platform/sound/DirectSoundTypes.h"

// The sound object model the machine works with: a root object, playback and capture devices,
// buffers, device enumerations and events. Every failure throws platform::Error; objects are
// released by dropping the last reference, and a released buffer stops.
//
// Threads: the machine calls everything on the GUI thread. Events are signalled from device
// threads and reach their receiver on the GUI thread.
namespace platform::sound {

class SoundService;
class PcmData;
class CaptureRing;

// The receiver of signalled events.
class DirectXEvent8 {
  public:
    virtual ~DirectXEvent8() = default;
    virtual void DXCallback(int32_t eventid) = 0;
};

class DirectSoundSecondaryBuffer8 {
  public:
    DirectSoundSecondaryBuffer8(std::shared_ptr<OutputDevice> device,
                                std::shared_ptr<const PcmData> data);
    ~DirectSoundSecondaryBuffer8();

    void Play(int32_t flags);
    void Stop();
    int32_t GetStatus();

  private:
    class Cursor;
    std::shared_ptr<OutputDevice> device_;
    std::shared_ptr<const PcmData> data_;
    std::shared_ptr<Cursor> cursor_;
    std::unique_ptr<Stream> stream_;
};

class DirectSound8 {
  public:
    explicit DirectSound8(std::shared_ptr<OutputDevice> device) : device_(std::move(device)) {}
    void SetCooperativeLevel(WId window, int32_t level);
    // Reads the whole file: every WAV file that libsndfile reads (PCM of any width, float,
    // A-law, mu-law; any rate; mono or stereo).
    std::shared_ptr<DirectSoundSecondaryBuffer8> CreateSoundBufferFromFile(const QString& path,
                                                                           DSBUFFERDESC& desc);
    // Not a DirectSound call: a buffer of sound already in memory (speech made at run time).
    std::shared_ptr<DirectSoundSecondaryBuffer8> CreateSoundBufferFromPcm(
        std::shared_ptr<const PcmData> data, DSBUFFERDESC& desc);

  private:
    std::shared_ptr<OutputDevice> device_;
};

class DirectX8;

class DirectSoundCaptureBuffer8 {
  public:
    DirectSoundCaptureBuffer8(DirectX8& dx, std::shared_ptr<InputDevice> device,
                              const DSCBUFFERDESC& desc);
    ~DirectSoundCaptureBuffer8();

    void SetNotificationPositions(int32_t count, const DSBPOSITIONNOTIFY* positions);
    void Start(int32_t flags);
    void Stop();
    int32_t GetStatus();
    void GetCurrentPosition(DSCURSORS& cursors);
    void ReadBuffer(int32_t offset, int32_t bytes, void* target, int32_t flags);
    // Listening in: every sample captured from now on is also handed to `monitor` (on the
    // device's thread), at 8000 Hz mono 16-bit whatever the buffer's width; nullptr stops it.
    // What the buffer captures does not change.
    void SetMonitor(std::shared_ptr<CaptureSink> monitor);
    // Not a DirectSound call: whether anything reached the device from its source while this
    // buffer captured (false: a telephone line whose caller never sent a packet).
    bool HeardSource() const;

  private:
    std::shared_ptr<InputDevice> device_;
    std::shared_ptr<CaptureRing> ring_;
    std::unique_ptr<Stream> stream_;
    bool heard_ = false;
};

class DirectSoundCapture8 {
  public:
    DirectSoundCapture8(DirectX8& dx, std::shared_ptr<InputDevice> device)
        : dx_(dx), device_(std::move(device)) {}
    // Throws when the device refuses the format.
    std::shared_ptr<DirectSoundCaptureBuffer8> CreateCaptureBuffer(DSCBUFFERDESC& desc);

  private:
    DirectX8& dx_;
    std::shared_ptr<InputDevice> device_;
};

// The devices of every backend in order. Each backend's part is read when an index first
// reaches it, so a search that stops at a line's device, where the lines come first, leaves
// the PC's sound asleep; GetCount reads them all.
class DirectSoundEnum8 {
  public:
    using Part = std::function<std::vector<DeviceInfo>()>;
    explicit DirectSoundEnum8(std::vector<DeviceInfo> devices) : devices_(std::move(devices)) {}
    explicit DirectSoundEnum8(std::vector<Part> parts) : parts_(std::move(parts)) {}
    int32_t GetCount() const;
    QString GetName(int32_t index) const;  // 1-based
    QString GetGuid(int32_t index) const;  // 1-based
    // Whether there is an entry `index` (1-based), reading no further part than needed.
    bool Has(int32_t index) const;

  private:
    const DeviceInfo& at(int32_t index) const;
    mutable std::vector<DeviceInfo> devices_;
    mutable std::vector<Part> parts_;
    mutable size_t read_ = 0;  // parts read so far
};

// The root object.
class DirectX8 : public QObject {
    Q_OBJECT
  public:
    explicit DirectX8(SoundService& service);
    ~DirectX8() override;

    std::shared_ptr<DirectSound8> DirectSoundCreate(const QString& guid);
    std::shared_ptr<DirectSoundCapture8> DirectSoundCaptureCreate(const QString& guid);
    std::shared_ptr<DirectSoundEnum8> GetDSEnum();
    std::shared_ptr<DirectSoundEnum8> GetDSCaptureEnum();

    int32_t CreateEvent(DirectXEvent8* receiver);
    void DestroyEvent(int32_t eventid);

    // Signals an event from any thread; its receiver runs on the GUI thread.
    void signal(int32_t eventid);

  private:
    void deliver(int32_t eventid);

    SoundService& service_;
    std::mutex mutex_;
    std::map<int32_t, DirectXEvent8*> events_;
    int32_t nextEvent_ = 1;
};

}  // namespace platform::sound
