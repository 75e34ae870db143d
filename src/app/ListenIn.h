#pragma once

#include <QObject>
#include <memory>

namespace platform::sound {
class LiveSound;
class Stream;
class DirectSoundCaptureBuffer8;
}  // namespace platform::sound

namespace kestrin {

class frmMain;

// Call screening: while switched on, the voice of a caller whose message is being recorded
// plays on the PC's sound device as it comes in. The recording is the same with or without
// it: the capture hands the listener a copy of its samples. The PC device is open only while a
// message is being recorded.
//
// GUI thread only. It looks for a recording to join each time the machine's state may have
// changed (frmMain::stateChanged), so it costs nothing while no call is recorded.
class ListenIn : public QObject {
    Q_OBJECT
  public:
    explicit ListenIn(frmMain& m, QObject* parent = nullptr);
    ~ListenIn() override;

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // Whether a caller's voice is being played on the PC now.
    bool listening() const { return output_ != nullptr; }

    // Joins or leaves the current recording (also done on each of the machine's state changes).
    void update();

  signals:
    // The PC device could not be opened; listening stops until the next recording.
    void failed(const QString& description);

  private:
    void leave();

    frmMain& m_;
    bool enabled_ = false;
    std::weak_ptr<platform::sound::DirectSoundCaptureBuffer8> joined_;
    std::shared_ptr<platform::sound::LiveSound> live_;
    std::unique_ptr<platform::sound::Stream> output_;
};

}  // namespace kestrin
