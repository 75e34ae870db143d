/*
 * Drives the answering machine's form with simulated calls and checks each stage from the first
 * ring to the hang-up: counting rings, greeting, beep, recording, turning away a second caller and
 * access by a keyed code. A call enters as events from the simulated line; settle() lets the
 * queued events be handled and advance() moves time on so that the form's timer can act, and
 * checks on the outcome follow these steps. What the caller got is read from the call and from the
 * line's wave devices, and what the machine believes from the form's own fields and labels. The
 * remote access tests build on the same fixture and key digits into the running greeting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSignalSpy>
#include <functional>

#include "dialogs/dlgGreet.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;
using platform::telephony::DC_NORMAL;
using platform::telephony::DC_REJECTED;
using platform::telephony::LINEDIGITMODE_DTMF;
using platform::telephony::SimCall;

// A machine switched on at "Line 1" with a one-second greeting.
class Calls : public MachineFixture {
  protected:
    void SetUp() override { useLineWithGreeting(); }

    frmMain& m() { return machine(); }

    // Puts a half-second message straight into the messages folder, without the machine taking
    // part, so a count label already on show does not change by itself. The default name has the
    // comma-separated form that recorded messages get, ending in the caller's name and number.
    void storeMessage(const QString& name = QStringLiteral("t,n,1.wav")) {
        writeWav(messagesDir() + QLatin1Char('/') + name, tone(0.5));
    }

    // A call rung up to the threshold and answered by the next tick; the greeting now plays.
    std::shared_ptr<SimCall> answeredCall(std::optional<CallerId> id = std::nullopt) {
        // The ring that reaches the threshold only marks the call for answering; the timer does
        // the rest. Without the 50 ms the call would still be unanswered on return.
        auto call = ringingCall(5, std::move(id));
        advance(50);
        return call;
    }

    // Looks at the line's own output. A greeting auditioned at the PC plays on the default output
    // instead and does not show here.
    bool greetingPlays() const { return line->waveOutDevice()->playing(); }
};

// Each case stops one ring short of the expected count, checks that nothing is answered, then adds
// the deciding ring. With "5", "3" and a message waiting, two rings leave the call alone and the
// third sets blnAnswer; without a message it takes the fifth. With "4" and "4" a waiting message
// makes no difference.
TEST_F(Calls, AnswersAtNumRingsWithoutMessagesAndAtTollSaverWithMessagesWaiting) {
    struct Case {
        const char* numRings;
        const char* tollSaver;
        bool messageWaiting;
        int answerRing;
    } cases[] = {
        {"5", "3", false, 5}, {"5", "3", true, 3}, {"4", "4", false, 4}, {"4", "4", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.numRings << "/" << c.tollSaver << " waiting " << c.messageWaiting);
        setSetting(QStringLiteral("NumRings"), QString::fromLatin1(c.numRings));
        setSetting(QStringLiteral("TollSaver"), QString::fromLatin1(c.tollSaver));
        // The case before may have left its message here, which would bring the toll saver into a
        // case that expects NumRings.
        QFile::remove(messagesDir() + QStringLiteral("/t,n,1.wav"));
        if (c.messageWaiting) storeMessage();
        switchOn();

        auto call = ringingCall(c.answerRing - 1);
        advance(50);
        EXPECT_FALSE(call->answered());
        line->ring();
        settle();
        EXPECT_TRUE(m().blnAnswer);
        EXPECT_TRUE(m().tmrUpdate->isEnabled());
        advance(50);
        EXPECT_TRUE(call->answered());

        call->hangUp();
        settle();
        m().cmdOn->click();
    }
}

// The answer waits for the tick, so rings can overshoot the threshold of five. The three extra
// ones must neither prevent the answer nor start the greeting a second time.
TEST_F(Calls, RingsPastTheThresholdBeforeTheTickAnswerOnce) {
    switchOn();
    auto call = ringingCall(8);
    EXPECT_EQ(m().intRings, 8);
    advance(50);
    EXPECT_TRUE(call->answered());
    EXPECT_FALSE(m().blnAnswer);
    EXPECT_EQ(line->waveOutDevice()->starts(), 1);
}

TEST_F(Calls, OnlyTheCurrentCallsOwnRingsCountTowardsTheAnswer) {
    switchOn();
    auto first = ringingCall(2);
    auto second = line->offerCall();
    // If these were counted, the first call would stand at seven rings and be answered too early.
    for (int i = 0; i < 5; ++i) line->ring(second);  // its rings, queued before its rejection
    settle();
    EXPECT_EQ(second->disconnectCode(), DC_REJECTED);
    for (int i = 0; i < 5; ++i) line->ring(second);  // and late ones after it
    line->raise(platform::telephony::TE_ADDRESS,
                std::make_shared<platform::telephony::ITAddressEvent>(
                    platform::telephony::AE_RINGING, line));  // the address's, no call's
    settle();
    EXPECT_EQ(m().intRings, 2);
    // Long enough for a tick to answer the call, had the count wrongly reached the threshold.
    advance(50);
    EXPECT_FALSE(first->answered());

    // Two earlier rings and these three make five.
    for (int i = 0; i < 3; ++i) line->ring(first);
    settle();
    advance(50);
    EXPECT_TRUE(first->answered()) << "answered at its own fifth ring";
}

TEST_F(Calls, OfTwoCallsBackToBackTheFirstToArriveIsServed) {
    switchOn();
    // Clears out whatever switching on has queued, so that the first MetaCall event the filter
    // sees belongs to the first call.
    settle();
    // The second INVITE arrives while the first call's notification is being handled, as one
    // from the SIP thread does.
    struct SecondArrives : QObject {
        std::function<void()> arrive;
        bool eventFilter(QObject*, QEvent* e) override {
            // Emptying "arrive" before calling it makes the second call arrive only once, even if
            // offering it leads to further MetaCall events.
            if (e->type() == QEvent::MetaCall && arrive) std::exchange(arrive, nullptr)();
            // Returning false lets the event go on to its receiver, so the first call's
            // notification is still handled.
            return false;
        }
    } during;
    std::shared_ptr<SimCall> second;
    during.arrive = [&] {
        second = line->offerCall(CallerId{QStringLiteral("Second"), QStringLiteral("222")});
    };
    QCoreApplication::instance()->installEventFilter(&during);
    auto first = line->offerCall(CallerId{QStringLiteral("First"), QStringLiteral("111")});
    settle();
    QCoreApplication::instance()->removeEventFilter(&during);
    ASSERT_TRUE(second);
    // The call that came in while the first one's notification was being handled must neither
    // replace it in objCall nor take over the labels.
    EXPECT_EQ(m().objCall, std::static_pointer_cast<platform::telephony::ITCallInfo>(first));
    EXPECT_EQ(second->disconnectCode(), DC_REJECTED);
    EXPECT_FALSE(first->disconnectCode().has_value());
    EXPECT_EQ(m().lblName->text(), QStringLiteral("First"));
    for (int i = 0; i < 5; ++i) line->ring();
    settle();
    advance(50);
    EXPECT_TRUE(first->answered());
}

TEST_F(Calls, NewCallShowsUnknownAndItsArrivalTimeThenCallerIdWhenItComes) {
    switchOn();
    // The clock may move on while the call comes in, so the label may match the time stamp taken
    // before or the one taken after.
    const QString before = m().GetTimeStamp();
    auto call = ringingCall(1);
    const QString after = m().GetTimeStamp();
    EXPECT_EQ(m().lblName->text(), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(m().lblNumber->text(), QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(m().lblTime->text() == before || m().lblTime->text() == after)
        << m().lblTime->text().toStdString();
    EXPECT_EQ(m().objCall, std::static_pointer_cast<platform::telephony::ITCallInfo>(call));

    call->deliverCallerId({QStringLiteral("Smith"), QStringLiteral("555")});
    settle();
    EXPECT_EQ(m().lblName->text(), QStringLiteral("Smith"));
    EXPECT_EQ(m().lblNumber->text(), QStringLiteral("555"));
}

// Offers further calls at two stages of the first one, during its greeting and during its
// recording. Each time the newcomer is rejected, and its events must leave the first call's
// labels, playback, capture and registration as they were.
TEST_F(Calls, SecondCallIsRejectedAndTheFirstCallGoesOnUnderItsOwnName) {
    switchOn();
    auto first = answeredCall(CallerId{QStringLiteral("First"), QStringLiteral("111")});
    const int registrations = line->registrations();
    auto second = line->offerCall(CallerId{QStringLiteral("Second"), QStringLiteral("222")});
    settle();

    EXPECT_EQ(second->disconnectCode(), DC_REJECTED);
    // The labels name the current call's message, whenever the rejected caller's ID comes.
    auto labels = [this] {
        return m().lblTime->text() + u'|' + m().lblName->text() + u'|' + m().lblNumber->text();
    };
    const QString firstLabels = labels();
    // Fixes that the labels really are the first call's; comparing them only with themselves later
    // would also pass if they were wrong from the start.
    EXPECT_TRUE(firstLabels.endsWith(QStringLiteral("|First|111")));
    second->deliverCallerId({QStringLiteral("Late"), QStringLiteral("333")});
    line->ring();
    settle();
    EXPECT_EQ(labels(), firstLabels);
    // The trace shows that the rejected call's disconnect did reach the form, which gives the
    // checks on the first call below their meaning.
    EXPECT_EQ(m().lblTest->text(), QStringLiteral("CS_DISCONNECTED"));
    // The rejected call's disconnect does not end the first call.
    EXPECT_EQ(m().objCall, std::static_pointer_cast<platform::telephony::ITCallInfo>(first));
    EXPECT_FALSE(first->disconnectCode().has_value());
    // Ending a current call registers the line anew, so an unchanged count shows that the
    // rejection was not handled as such an end.
    EXPECT_EQ(line->registrations(), registrations);
    EXPECT_TRUE(greetingPlays());
    // Carries the first call over the end of its one-second greeting, to the beep and into
    // recording.
    advance(1100);
    EXPECT_EQ(first->generatedDigits(), QStringLiteral("*"));

    // Nor does a rejected call's disconnect stop the first call's recording.
    ASSERT_TRUE(m().stream.dsCapture);
    auto third = line->offerCall();
    settle();
    EXPECT_EQ(third->disconnectCode(), DC_REJECTED);
    EXPECT_TRUE(m().stream.dsCapture);
    EXPECT_TRUE(line->waveInDevice()->capturing());
    EXPECT_EQ(m().objCall, std::static_pointer_cast<platform::telephony::ITCallInfo>(first));

    first->speak(tone(0.5));
    advance(600);
    first->hangUp();
    settle();
    ASSERT_EQ(messages().size(), 1);
    // The file name is made from the caller's details, so a name or number taken from the second
    // or third call would show up here.
    EXPECT_TRUE(messages()[0].endsWith(QStringLiteral(",First,111.wav")))
        << messages()[0].toStdString();
}

TEST_F(Calls, GreetingEndBeepsWithStarAndSwitchesDetectionOff) {
    switchOn();
    auto call = answeredCall();
    EXPECT_TRUE(call->answered());
    EXPECT_EQ(call->detectMode(), LINEDIGITMODE_DTMF);
    EXPECT_TRUE(greetingPlays());
    // At 900 ms the one-second greeting is still playing and no beep may have come; the next 150
    // ms take it past the end.
    advance(900);
    EXPECT_EQ(call->generatedDigits(), QString());
    advance(150);
    EXPECT_EQ(call->generatedDigits(), QStringLiteral("*"));
    EXPECT_EQ(call->detectMode(), 0);
    EXPECT_FALSE(m().dsBuffer);
    EXPECT_FALSE(m().dsSound);
    EXPECT_FALSE(m().tmrUpdate->isEnabled());
    // The caller heard the whole greeting.
    EXPECT_EQ(call->heard().size(), tone(1.0).size());
}

// The "*" hands over to a capture from the line.
TEST_F(Calls, GreetingEndStartsRecordingFromTheLine) {
    switchOn();
    auto call = answeredCall();
    advance(1100);
    ASSERT_EQ(call->generatedDigits(), QStringLiteral("*"));
    EXPECT_TRUE(m().stream.dsCapture);
    EXPECT_TRUE(line->waveInDevice()->capturing());
}

TEST_F(Calls, CallerHangingUpDuringTheGreetingStopsItAndNothingIsRecorded) {
    switchOn();
    auto call = answeredCall(CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
    // Added after the call was answered, so the label can read "1" below only if the messages are
    // counted again when the call ends.
    storeMessage();
    advance(300);
    const int registrations = line->registrations();
    call->hangUp();
    settle();

    EXPECT_FALSE(greetingPlays());
    EXPECT_FALSE(m().objCall);
    EXPECT_FALSE(m().dsBuffer);
    // The disconnect of a call that is already gone fails; the machine registers all the same.
    EXPECT_FALSE(call->disconnectCode().has_value());
    EXPECT_EQ(line->registrations(), registrations + 1);
    EXPECT_EQ(m().lblName->text(), QString());
    EXPECT_EQ(m().lblNumber->text(), QString());
    EXPECT_EQ(m().lblTime->text(), QString());
    EXPECT_EQ(m().lblNumMsg->text(), QStringLiteral("1"));
    // More than the rest of the greeting: a stopped greeting must not lead to a late beep or a
    // recording.
    advance(2000);
    EXPECT_EQ(call->generatedDigits(), QString());
    EXPECT_FALSE(m().stream.dsCapture);
}

// After a hang-up the machine registers for calls again. The line never counts as unregistered
// in between: a provider's line would turn a caller away then, as it does while the machine is
// off.
TEST_F(Calls, AHangUpRegistersForCallsAgainWithoutUnregisteringTheLine) {
    // The same end state is reached from both sides. Only a call that the machine ended itself
    // carries a disconnect code, which tells the two apart.
    for (const bool callerHangsUp : {true, false}) {
        SCOPED_TRACE(callerHangsUp ? "the caller hangs up" : "the machine hangs up");
        switchOn();
        const int32_t before = m().lngRegister;
        // The line keeps counting over both rounds, so each round compares with figures taken at
        // its own start.
        const int registrations = line->registrations();
        const int unregistrations = line->unregistrations();
        auto call = answeredCall();
        if (callerHangsUp)
            call->hangUp();
        else
            advance(1100 + 60 * 1000 + 100);  // greeting, beep, the longest message
        settle();
        ASSERT_FALSE(m().objCall);
        EXPECT_EQ(call->disconnectCode().has_value(), !callerHangsUp);
        EXPECT_EQ(line->registrations(), registrations + 1);
        EXPECT_EQ(line->unregistrations(), unregistrations) << "the line was unregistered";
        EXPECT_TRUE(line->registered());
        EXPECT_NE(m().lngRegister, before);
        // The new registration has to work too: another call is answered, and it is still up when
        // the click switches the machine off. Only that click may unregister the line.
        EXPECT_TRUE(answeredCall()->answered());
        m().cmdOn->click();
        EXPECT_EQ(line->unregistrations(), unregistrations + 1);
        EXPECT_FALSE(line->registered());
    }
}

TEST_F(Calls, ACallWhoseLineNeverHeardTheCallerLeavesNoMessageNoCountNoNotice) {
    // Once as a forged call that sends nothing, once as a caller who speaks: only the second
    // is a message.
    QSignalSpy recorded(&m(), &frmMain::messageRecorded);
    // The silent round has to come first, because files and signals add up over both rounds:
    // nothing after the first, one after the second.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "nothing heard" : "heard");
        switchOn();
        line->waveInDevice()->setSourceSilent(silent);
        auto call = answeredCall(CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
        advance(1100);
        ASSERT_TRUE(m().stream.dsCapture);
        advance(3000);
        call->hangUp();
        settle();
        EXPECT_FALSE(m().stream.dsCapture);
        // The temporary recording must be gone in both rounds, whether it was discarded or became
        // a message.
        EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/tmp.tmp")));
        EXPECT_EQ(messages().size(), silent ? 0 : 1);
        EXPECT_EQ(recorded.size(), silent ? 0 : 1);
        EXPECT_EQ(m().lblNumMsg->text(), silent ? QStringLiteral("0") : QStringLiteral("1"));
        m().cmdOn->click();
    }
}

TEST_F(Calls, CallerHangingUpJustAsTheMachineAnswersGetsNoGreeting) {
    switchOn();
    auto call = ringingCall(5);
    // No settle() follows, so the disconnect is still waiting in the queue when the tick tries to
    // answer.
    call->hangUp();  // its disconnect arrives during the yield after answering
    advance(50);
    EXPECT_FALSE(call->answered());
    EXPECT_FALSE(m().objCall);
    EXPECT_EQ(line->waveOutDevice()->starts(), 0);
    advance(2000);
    EXPECT_EQ(call->generatedDigits(), QString());
}

TEST_F(Calls, CallGoneBeforeItBecameCurrentDoesNotBlockTheNextCall) {
    switchOn();
    auto gone = line->offerCall();
    gone->hangUp();  // its disconnect arrives during the yield after "UNKNOWN"
    settle();
    EXPECT_FALSE(m().objCall);
    // A call left behind in objCall would make the machine treat this one as a second caller and
    // reject it.
    auto next = answeredCall();
    EXPECT_FALSE(next->disconnectCode().has_value());
    EXPECT_TRUE(next->answered());
}

// Sets the call state by hand while there is no current call. HangUp() must clear it, yet leave
// the labels and the line's registration alone, since those are dealt with only when a call really
// ends.
TEST_F(Calls, HangUpWithoutCallOnlyResetsTheCallState) {
    switchOn();
    frmMain& f = m();
    f.blnPlaying = f.blnAnswer = f.blnRemote = true;
    f.strDigits = QStringLiteral("12");
    f.intRings = 3;
    f.lblName->setText(QStringLiteral("kept"));
    const int registrations = line->registrations(), unregistrations = line->unregistrations();
    f.HangUp();
    EXPECT_FALSE(f.blnPlaying || f.blnAnswer || f.blnRemote);
    EXPECT_EQ(f.strDigits, QString());
    EXPECT_EQ(f.intRings, 0);
    EXPECT_EQ(f.lblName->text(), QStringLiteral("kept"));
    EXPECT_EQ(line->registrations(), registrations);
    EXPECT_EQ(line->unregistrations(), unregistrations);
}

TEST_F(Calls, FailingCallOperationsEndTheCallCleanly) {
    struct Case {
        const char* name;
        // Points to the SimCall field that makes one operation fail when it holds a text, so a
        // single loop can serve all three operations.
        QString SimCall::*failure;
        // Answering and switching on digit detection come before the greeting, so their failure
        // means that no playback starts. Generating the beep comes after it, so by then the
        // greeting has been started once.
        bool greeted;
    } cases[] = {{"Answer", &SimCall::failAnswer, false},
                 {"DetectDigits", &SimCall::failDetect, false},
                 {"GenerateDigits", &SimCall::failGenerate, true}};
    switchOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = line->offerCall();
        settle();
        (*call).*c.failure = QStringLiteral("The line refused.");
        const int starts = line->waveOutDevice()->starts();
        for (int i = 0; i < 5; ++i) line->ring();
        // Covers the tick that answers, the one-second greeting and the beep, so that even the
        // last of the three failures has happened.
        advance(1200);
        EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
        EXPECT_FALSE(m().objCall);
        EXPECT_FALSE(m().dsBuffer);
        EXPECT_EQ(line->waveOutDevice()->starts() - starts, c.greeted ? 1 : 0);
        EXPECT_FALSE(m().stream.dsCapture);
        // A failed call must leave the line ready, as the next case offers its call without
        // switching on again.
        EXPECT_TRUE(line->registered());
    }
}

// Keeps a copy of the greeting file and compares it byte for byte after switching off. The 3000 ms
// in between would bring out a beep or a recording started by a greeting that only seemed to have
// ended.
TEST_F(Calls, SwitchingOffDuringTheGreetingEndsTheCallAndLeavesTheGreetingAlone) {
    switchOn();
    auto call = answeredCall();
    QFile f(greetFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray greeting = f.readAll();
    f.close();

    m().cmdOn->click();
    EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
    EXPECT_FALSE(greetingPlays());
    advance(3000);
    EXPECT_EQ(call->generatedDigits(), QString());
    EXPECT_FALSE(m().stream.dsCapture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), greeting);
}

// With the machine off, PlayFile() uses the PC's default output. When the sound ends there is no
// call to beep to, so the end must release the buffer and stop the timer without starting a
// capture on the default input.
TEST_F(Calls, AuditionEndingWithTheMachineOffAndNoDialogRecordsNothing) {
    frmMain& f = machine();
    f.PlayFile(f.strGreetFile);
    EXPECT_TRUE(audio->defaultOut()->playing());
    advance(1100);
    EXPECT_FALSE(f.dsBuffer);
    EXPECT_FALSE(f.tmrUpdate->isEnabled());
    EXPECT_FALSE(f.stream.dsCapture);
    EXPECT_FALSE(audio->defaultIn()->capturing());
}

TEST_F(Calls, AuditionEndingWhileTheGreetingDialogIsShownRunsItsStop) {
    bool ran = false;
    // The hook runs in place of the dialog's modal loop, so the test can press buttons and move
    // time while the dialog counts as shown.
    dlgGreet::setExecHook([&](dlgGreet& d) {
        d.cmdPlay->click();
        EXPECT_FALSE(d.cmdRecord->isEnabled());
        advance(1100);
        // The dialog's own stop has run when its flag is cleared and both buttons can be used
        // again, although nobody pressed anything.
        EXPECT_FALSE(d.blnPlay);
        EXPECT_TRUE(d.cmdRecord->isEnabled());
        EXPECT_TRUE(d.cmdPlay->isEnabled());
        EXPECT_FALSE(machine().stream.dsCapture);
        ran = true;
    });
    machine().cmdGreeting->click();
    // The hook refers to locals of this test and would outlive them if it stayed set.
    dlgGreet::setExecHook(nullptr);
    // Without this the test would pass even if the hook, and with it every check inside, had never
    // run.
    EXPECT_TRUE(ran);
}

TEST_F(Calls, PlayFileFailureUnattendedGoesIntoTheCaptionAtThePcIntoABox) {
    switchOn();
    storeMessage();  // the count label still shows the "0" of start-up
    // Makes playback fail on the line's device only, which is the unattended case. Nobody is there
    // to close a message box, so the text goes into the window title and the call carries on.
    line->waveOutDevice()->setFailure(QStringLiteral("Device gone."));
    auto call = answeredCall();
    EXPECT_EQ(m().windowTitle(), QStringLiteral("PlayFIle Failed: Device gone."));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(m().lblNumMsg->text(), QStringLiteral("1"));
    // The failed start leaves a silent buffer; the sequence goes on to the beep.
    advance(100);
    EXPECT_EQ(call->generatedDigits(), QStringLiteral("*"));
    call->hangUp();
    settle();
    m().cmdOn->click();

    // With the machine off again, a missing file makes the same function fail at the PC, where a
    // box can be answered.
    QFile::remove(greetFile());
    m().PlayFile(m().strGreetFile);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("PlayFile Failed: File not found")))
        << boxes[0].toStdString();
}

// With no file there is no buffer to wait for, so the beep and the capture are already there after
// the answering tick instead of a second later. The last check makes sure that the recording went
// into a message and did not create a greeting file.
TEST_F(Calls, CallerStillLeavesAMessageWhenNoGreetingCanPlay) {
    QFile::remove(greetFile());
    switchOn();
    auto call = answeredCall(CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
    EXPECT_TRUE(m().windowTitle().startsWith(QStringLiteral("PlayFIle Failed: ")));
    EXPECT_EQ(call->generatedDigits(), QStringLiteral("*"));
    EXPECT_TRUE(m().stream.dsCapture) << "recording starts at once";
    call->speak(tone(2.0));
    advance(2000);
    call->hangUp();
    settle();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].endsWith(QStringLiteral(",Smith,555.wav")));
    EXPECT_FALSE(QFile::exists(greetFile()));
}

TEST_F(Calls, AGreetingAtARateTheLineCannotTakeFailsAndTheCallerStillLeavesAMessage) {
    line->waveOutDevice()->setRate(8000);
    switchOn();
    // Two rates far too low and one far too high, each written into the greeting file against a
    // line running at 8000 Hz.
    for (int rate : {1, 20, 3000000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        writeWav(greetFile(), tone(1.0), rate);
        // Clears the title so that the failure text of the previous rate cannot satisfy this
        // round's check.
        m().setWindowTitle(QString());
        // Using the rate as the caller's number gives each round its own file name, so the three
        // messages can be counted at the end.
        auto call = answeredCall(CallerId{QStringLiteral("Smith"), QString::number(rate)});
        EXPECT_TRUE(m().windowTitle().startsWith(QStringLiteral("PlayFIle Failed: ")))
            << m().windowTitle().toStdString();
        advance(100);
        EXPECT_EQ(call->generatedDigits(), QStringLiteral("*")) << "straight to the beep";
        call->speak(tone(1.0));
        advance(1500);
        call->hangUp();
        settle();
    }
    EXPECT_EQ(messages().size(), 3u);
}

// Adds keying during the greeting to the call fixture. It relies on answeredCall() returning while
// the greeting still plays.
class RemoteAccess : public Calls {
  protected:
    // Keys the digits one by one during the greeting; returns the traces shown after each.
    QStringList keyDuringGreeting(const std::shared_ptr<SimCall>& call, const QString& digits) {
        QStringList traces;
        for (QChar d : digits) {
            // The trace label holds only the latest event, so each digit is handled and its trace
            // saved before the next one is keyed.
            call->key(QString(d));
            settle();
            traces << m().lblTest->text();
        }
        return traces;
    }
};

// Written by earlier runs: the hashes of the 16-bit numbers 42 and 0, salted, in the earlier form.
const char* const number42 =
    "pbkdf2-sha256$20000$c2FsdC1mb3ItNDItMDAwMA==$yHEhe+U0fOZDSmNL8HGzmbLKk4X5jGtqjuIw4sUJA0I=";
const char* const number0 =
    "pbkdf2-sha256$20000$MDAwMDAwMDAwMDAwMDAwMA==$TyE4deBuF12+QJDNLwbSYjvkLg9meLt2aMWQNcl/bXc=";

// Keys each sequence into a fresh call and checks three things: whether access is granted, at
// which digit, and what the trace gives away. Digits are compared from the first key on, so for
// the code 42 the keys 142 do not match, although they end in 42.
TEST_F(RemoteAccess, AccessNeedsExactlyTheDigitsOfTheCodeFromTheCallsFirstKey) {
    const QString masked = QStringLiteral("DTMF Event: ") + QChar(0x2022);
    struct Case {
        const char* secret;  // "" = no code stored; "protect:" = protected now
        const char* keys;
        // An index from zero: the code 007 is complete at index 2. With "7#" for the code 7 access
        // comes at index 0, and the "#" is an ordinary key after it.
        int grantAt;  // the digit that grants access, -1 for none
    } cases[] = {
        // Leading zeros count, both ways.
        {"protect:007", "007", 2},
        {"protect:007", "7", -1},
        {"protect:007", "0007", -1},
        {"protect:42", "0042", -1},
        {"protect:0", "0", 0},
        {"protect:00", "0", -1},
        // The first digits decide: a wrong or extra first key, or a key that is no digit.
        {"protect:42", "42", 1},
        {"protect:42", "52", -1},
        {"protect:42", "142", -1},
        {"protect:42", "4", -1},
        {"protect:42", "*42", -1},
        {"protect:42", "#", -1},
        {"protect:100", "1D2", -1},
        {"protect:7", "7#", 0},
        {"protect:1234567890", "1234567890", 9},
        {"protect:1234567890", "123456789", -1},
        // Stored by earlier runs: plain digits as they are, a number as written without zeros.
        {"0042", "0042", 3},
        {"0042", "42", -1},
        {number42, "42", 1},
        {number42, "042", -1},
        {number0, "0", 0},
        {"", "1234", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.secret << " keyed " << c.keys);
        QString secret = QString::fromLatin1(c.secret);
        // The prefix is eight characters long; what follows it is the code to protect.
        if (secret.startsWith("protect:")) secret = RemoteCode::protect(secret.mid(8));
        setSetting(QStringLiteral("Secret"), secret);
        // Each case on its own: no lockout from the failed tries of the cases before it.
        RemoteLockout().reset();
        switchOn();
        auto call = answeredCall();
        const QString keys = QString::fromLatin1(c.keys);
        const QStringList traces = keyDuringGreeting(call, keys);
        EXPECT_EQ(m().blnRemote, c.grantAt >= 0);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        // Keys up to and including the granting one are shown as a bullet, so the code never
        // appears in the trace. Later keys are shown as they are, and without access every key
        // stays masked.
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ(traces[i], c.grantAt >= 0 && i > c.grantAt
                                     ? QStringLiteral("DTMF Event: ") + keys[i]
                                     : masked)
                << "digit " << i;
        EXPECT_EQ(greetingPlays(), c.grantAt < 0) << "a match stops the greeting";
        call->hangUp();
        settle();
        m().cmdOn->click();
    }
}

// After the code has started message playback, these keys must leave the same buffer playing at
// the same message index. No advance() is called between them, so the half-second message does not
// run out of its own accord.
TEST_F(RemoteAccess, AfterAccessOtherDigitsOnlyChangeTheTrace) {
    setSetting(QStringLiteral("Secret"), QStringLiteral("9"));
    storeMessage();
    switchOn();
    auto call = answeredCall();
    keyDuringGreeting(call, QStringLiteral("9"));
    ASSERT_TRUE(m().blnPlaying);
    const auto buffer = m().dsBuffer;
    const int16_t index = m().intMsgIndex;
    for (const char* d : {"0", "4", "*", "#", "A"}) {
        call->key(QString::fromLatin1(d));
        settle();
        EXPECT_EQ(m().lblTest->text(), QStringLiteral("DTMF Event: ") + QString::fromLatin1(d));
        EXPECT_EQ(m().dsBuffer, buffer);
        EXPECT_EQ(m().intMsgIndex, index);
        EXPECT_TRUE(line->waveOutDevice()->playing());
    }
}

TEST_F(RemoteAccess, MatchWithoutAGreetingBufferGoesStraightToPlayback) {
    setSetting(QStringLiteral("Secret"), QStringLiteral("5"));
    storeMessage();
    switchOn();
    auto call = answeredCall();
    // A digit that arrives once the greeting's buffer is gone.
    m().dsBuffer.reset();
    // Normally the match stops the greeting before the messages start. With no buffer to stop,
    // playback has to begin directly, and the button's change to "&Next" shows that the form is in
    // playback too.
    keyDuringGreeting(call, QStringLiteral("5"));
    EXPECT_TRUE(m().blnPlaying);
    EXPECT_TRUE(line->waveOutDevice()->playing()) << "the message plays to the caller";
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Next"));
}

}  // namespace
}  // namespace kestrin::test
