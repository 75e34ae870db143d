/*
 * Checks what a capture is asked for and ties together a device, a ring and the stream between
 * them. The capture object accepts one narrow family of formats and builds a buffer, which owns a
 * ring that the device's stream fills. Notification positions must be set while no stream runs,
 * then Start opens the stream and Stop drops it. Whether stream_ is set is the whole capturing
 * state, and positions and reads go straight to the ring.
 */
#include "platform/Error.h"

#include <QCoreApplication>
#include "platform/sound/CaptureRing.h"
#include "platform/sound/DirectSound.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::CaptureBuffer)
};
}  // namespace

namespace {
// The derived fields must agree with the width: 16-bit needs a block of 2 bytes and 16000 bytes
// per second, 8-bit needs 1 and 8000.
bool validFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.nSamplesPerSec == 8000 &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.wBitsPerSample / 8 && f.nAvgBytesPerSec == 8000u * f.nBlockAlign;
}
}  // namespace

std::shared_ptr<DirectSoundCaptureBuffer8> DirectSoundCapture8::CreateCaptureBuffer(
    DSCBUFFERDESC& desc) {
    if (!validFormat(desc.fxFormat))
        throw Error(Text::tr("The capture format is not supported (8000 Hz mono PCM only)."));
    if (!device_->supportsBits(desc.fxFormat.wBitsPerSample))
        throw Error(Text::tr("The capture device refuses %1-bit samples.")
                        .arg(desc.fxFormat.wBitsPerSample));
    // A whole number of blocks keeps a sample from being split where the ring wraps: 1600 bytes
    // pass at 16 bits, 1601 do not.
    if (desc.lBufferBytes <= 0 || desc.lBufferBytes % desc.fxFormat.nBlockAlign != 0)
        throw Error(Text::tr("Invalid capture buffer size %1.").arg(desc.lBufferBytes));
    return std::make_shared<DirectSoundCaptureBuffer8>(dx_, device_, desc);
}

// The ring's callback holds dx by reference, so the DirectX8 object must outlive any notification
// the ring sends.
DirectSoundCaptureBuffer8::DirectSoundCaptureBuffer8(DirectX8& dx,
                                                     std::shared_ptr<InputDevice> device,
                                                     const DSCBUFFERDESC& desc)
    : device_(std::move(device)),
      ring_(std::make_shared<CaptureRing>(static_cast<size_t>(desc.lBufferBytes),
                                          desc.fxFormat.wBitsPerSample,
                                          [&dx](int32_t id) { dx.signal(id); })) {}

DirectSoundCaptureBuffer8::~DirectSoundCaptureBuffer8() = default;

void DirectSoundCaptureBuffer8::SetNotificationPositions(int32_t count,
                                                         const DSBPOSITIONNOTIFY* positions) {
    if (stream_) throw Error(Text::tr("Notifications cannot change while capturing."));
    // Positions are checked into a separate list first, so a bad offset throws with the ring's
    // earlier notifications intact. A count of 0 clears them.
    std::vector<DSBPOSITIONNOTIFY> list;
    for (int32_t i = 0; i < count; ++i) {
        if (positions[i].lOffset < 0 || static_cast<size_t>(positions[i].lOffset) >= ring_->size())
            throw Error(Text::tr("Notification offset %1 lies outside the capture buffer.")
                            .arg(positions[i].lOffset));
        list.push_back(positions[i]);
    }
    ring_->setNotifications(std::move(list));
}

void DirectSoundCaptureBuffer8::Start(int32_t /*flags*/) {
    if (stream_) return;
    // This must come before the device starts, because it sets the ring's byte count to zero and
    // would otherwise discard the place of samples already written.
    ring_->started();
    stream_ = device_->start(ring_);
}

void DirectSoundCaptureBuffer8::Stop() {
    // The stream's answer goes with the stream, so it is kept here first. It is never cleared, and
    // so covers earlier captures by this buffer too.
    if (stream_) heard_ = heard_ || stream_->heardSource();
    stream_.reset();
}

bool DirectSoundCaptureBuffer8::HeardSource() const {
    return heard_ || (stream_ && stream_->heardSource());
}

int32_t DirectSoundCaptureBuffer8::GetStatus() {
    return stream_ ? DSCBSTATUS_CAPTURING : 0;
}

void DirectSoundCaptureBuffer8::GetCurrentPosition(DSCURSORS& cursors) {
    cursors.lPlay = cursors.lWrite = static_cast<int32_t>(ring_->position());
}

void DirectSoundCaptureBuffer8::ReadBuffer(int32_t offset, int32_t bytes, void* target,
                                           int32_t /*flags*/) {
    // The offset has no upper limit because the ring wraps it: with 1600 bytes, reading 200 from
    // 1500 gives 1500 to 1599, then 0 to 99.
    if (offset < 0 || bytes < 0 || static_cast<size_t>(bytes) > ring_->size() || !target)
        throw Error(Text::tr("Invalid capture buffer read (%1, %2).").arg(offset).arg(bytes));
    ring_->read(static_cast<size_t>(offset), static_cast<size_t>(bytes), target);
}

void DirectSoundCaptureBuffer8::SetMonitor(std::shared_ptr<CaptureSink> monitor) {
    ring_->setMonitor(std::move(monitor));
}

}  // namespace platform::sound
