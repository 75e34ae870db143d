/*
 * Plays a recording in progress by setting a LiveSound as the capture buffer's monitor and
 * starting an output that reads from it. Each state change leads to update(), which compares the
 * current buffer with the joined one and then joins, stays or leaves.
 */
#include "app/ListenIn.h"

#include "app/frmMain.h"
#include "platform/Error.h"
#include "platform/sound/LiveSound.h"
#include "platform/sound/SoundService.h"

namespace kestrin {

ListenIn::ListenIn(frmMain& m, QObject* parent) : QObject(parent), m_(m) {
    connect(&m_, &frmMain::stateChanged, this, &ListenIn::update);
}

ListenIn::~ListenIn() {
    leave();
}

void ListenIn::setEnabled(bool on) {
    enabled_ = on;
    update();
}

void ListenIn::update() {
    const std::shared_ptr<platform::sound::DirectSoundCaptureBuffer8> buffer =
        m_.stream.dsCaptureBuffer;
    // A caller's message being recorded, never the owner's greeting.
    const bool recording = enabled_ && m_.isOn() && m_.objCall && buffer && m_.stream.isMessage() &&
                           m_.stream.capturing();
    if (!recording) {
        leave();
        return;
    }
    if (joined_.lock() == buffer) return;
    leave();
    // Set before the output is opened, so that a failed start is not repeated at each state change
    // during the same recording.
    joined_ = buffer;
    live_ = std::make_shared<platform::sound::LiveSound>();
    try {
        output_ = m_.services.sound.output(QString())->start(live_);
    } catch (const platform::Error& e) {
        live_.reset();
        emit failed(e.description());
        return;
    }
    buffer->SetMonitor(live_);
}

void ListenIn::leave() {
    // The buffer is held weakly and may already be gone; then there is no monitor to take off.
    if (auto buffer = joined_.lock()) buffer->SetMonitor(nullptr);
    joined_.reset();
    output_.reset();
    live_.reset();
}

}  // namespace kestrin
