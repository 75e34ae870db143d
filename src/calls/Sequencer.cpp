#include "app/frmMain.h"
#include "calls/BufferStatus.h"
#include "dialogs/dlgGreet.h"

namespace kestrin {

using namespace platform::telephony;

void frmMain::tmrUpdate_Timer() {
    if (blnAnswer) {
        tmrUpdate->setEnabled(false);
        blnAnswer = false;
        AM_Start();
        return;
    }
    // An announcement whose speech is still being made.
    if (blnAwaitingSpeech) {
        ContinueAnnouncement();
        return;
    }
    // No buffer to watch (the call that started it was hung up): nothing is left for the timer
    // to do, and it must not go on waking an idle machine.
    if (!dsBuffer) {
        tmrUpdate->setEnabled(false);
        return;
    }
    if (bufferPlaying(dsBuffer)) return;
    tmrUpdate->setEnabled(false);
    if (blnPlaying) {
        if (announcing != Announcing::None)
            AnnouncementEnded();
        else
            EndOfMessage();
        return;
    }
    // A stopped greeting after a remote-code match: the Play/Next that follows restarts the timer.
    if (blnRemote) return;
    if (greetDialog) {
        // The audition has ended: the dialog goes back to idle.
        greetDialog->Stop();
        return;
    }
    GreetingEnded();
}

void frmMain::GreetingEnded() {
    dsSound.reset();
    dsBuffer.reset();
    tmrUpdate->setEnabled(false);
    // With the machine off no caller can be waiting for a beep: this was an audition whose
    // dialog has been closed, and recording now would end by writing over the greeting.
    if (!isOn()) return;
    if (objMediaControl) {
        try {
            // The "*" is the beep that tells the caller to speak.
            objMediaControl->GenerateDigits(QStringLiteral("*"), LINEDIGITMODE_DTMF);
            objMediaControl->DetectDigits(0);
        } catch (const platform::Error&) {
            HangUp();
            return;
        }
    }
    RecordFile();
}

void frmMain::AM_Start() {
    const bool hadCall = objCall != nullptr;
    try {
        AnswerCall();
    } catch (const platform::Error&) {
        // A call that cannot be answered or listened to is ended, not left half-open.
        HangUp();
        return;
    }
    CallAnswered();
    DoEvents();
    // The caller hung up while we yielded: there is nobody to greet.
    if (hadCall && !objCall) return;
    PlayGreeting(strGreetFile);
    // No greeting could be started (none recorded yet, or a broken file): the caller still
    // gets the beep and can leave a message, instead of waiting in silence.
    if (!dsBuffer && objCall) {
        GreetingEnded();
        return;
    }
    tmrUpdate->setEnabled(true);
}

void frmMain::AnswerCall() {
    if (!objCall || objCall->CallState() != CS_OFFERING) return;
    auto control = std::dynamic_pointer_cast<ITBasicCallControl>(objCall);
    if (!control) throw platform::Error(tr("The call cannot be answered."));
    control->Answer();
    if (objMediaControl) objMediaControl->DetectDigits(LINEDIGITMODE_DTMF);
}

void frmMain::HangUp() {
    if (objCall) {
        // A wrong remote code is part of what the call's record says.
        EndRemoteTry();
        LogCallEnd();
    }
    ResetCallState();
    if (!objCall) return;
    std::shared_ptr<ITBasicCallControl> control;
    // The call's timer has nothing left to watch once its buffers are gone.
    tmrUpdate->setEnabled(false);
    try {
        dsSound.reset();
        dsBuffer.reset();
        stream.dsCapture.reset();
        stream.dsCaptureBuffer.reset();
        control = std::dynamic_pointer_cast<ITBasicCallControl>(objCall);
        // A call that has ended (its caller hung up) cannot be disconnected: every line only
        // says so, after a trip to its own thread.
        const bool ended = objCall->CallState() == CS_DISCONNECTED;
        objMediaControl.reset();
        objCall.reset();
        if (!control) throw platform::Error(tr("The call cannot be disconnected."));
        ShowMessageCount();
        ClearCallerInfo();
        if (!ended) control->Disconnect(DC_NORMAL);
        control.reset();
        RegisterForCalls();
    } catch (const platform::Error&) {
        // Usually the caller has already hung up and the call cannot be disconnected; the
        // machine must be ready for the next call all the same.
        control.reset();
        try {
            RegisterForCalls();
        } catch (const platform::Error&) {
        }
    }
}

void frmMain::ClearCallerInfo() {
    lblTime->clear();
    lblName->clear();
    lblNumber->clear();
}

}  // namespace kestrin
