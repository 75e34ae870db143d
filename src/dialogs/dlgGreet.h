#pragma once

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

namespace platform::sound {
class DirectSoundSecondaryBuffer8;
}
namespace platform::desktop {
class Timer;
}

namespace kestrin {

class frmMain;

// The Record Greeting dialog: records the greeting from the PC's capture device and plays it
// back. It does no sound work of its own but drives the main window's PlayFile, RecordFile and
// StopRecording, and keeps its three buttons in step with what runs. The main window's timer
// notices the end of a playback and runs Stop.
class dlgGreet : public QDialog {
    Q_OBJECT
  public:
    explicit dlgGreet(frmMain& main);
    ~dlgGreet() override;

    void Form_Load();
    // Shows the dialog modally and returns when it is closed.
    int showModal();

    // Ends what the dialog started and enables Play and Record. Never fails: a failure to stop
    // the playback or to end the recording is passed over.
    void Stop();
    // The Click of cmdStop, which runs Stop.
    void cmdStop_Click() { Stop(); }

    // Tests: as dlgSetup::setExecHook.
    static void setExecHook(std::function<void(dlgGreet&)> hook);

    QPushButton* cmdPlay;
    QPushButton* cmdStop;
    // Shown pressed while a recording runs.
    QPushButton* cmdRecord;
    // Below the buttons: "Recording 0:07" while a recording runs, else empty.
    QLabel* lblElapsed;

    // A playback of the greeting started and not yet stopped, a recording likewise.
    bool blnPlay = false;
    bool blnRecord = false;

    // Closing, by any way (the close box, Esc), first stops what runs.
    void done(int r) override;

  private:
    void cmdPlay_Click();
    void cmdRecord_Click();
    // Keeps Record's pressed look and the elapsed time in step with the recording.
    void showRecording();

    frmMain& main_;
    // The buffer the last Play made, to tell it from a buffer someone else made since.
    std::weak_ptr<platform::sound::DirectSoundSecondaryBuffer8> played_;
    // When the running recording started, and the timer that refreshes its elapsed time.
    QDateTime recordStarted_;
    platform::desktop::Timer* tmrElapsed_;
};

}  // namespace kestrin
