/*
 * Drives playback of recorded messages from both sides, the buttons on the machine's window and
 * the keys of a simulated remote caller, and checks which files survive and what plays next. Play,
 * or the remote code, takes a snapshot of the message list into colMessages, and intMsgIndex walks
 * through it. A message that is heard or passed over by Next is deleted, while a repeated, stopped
 * or interrupted one stays. While a message plays, a click or key takes effect at the next tick,
 * so the tests call advance() before they look. The fixture's helpers compare snapshot, labels,
 * button text and sound buffer together, since these have to change as one.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "platform/desktop/Desktop.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::DC_NORMAL;
using platform::telephony::SimCall;

// Messages of one second each, named "t<i>,Name<i>,<i>.wav", and a one-second greeting.
class Playback : public MachineFixture {
  protected:
    void SetUp() override { useLineWithGreeting(); }

    frmMain& m() { return machine(); }

    // Numbers run from `first` to `first + n - 1`: store(3) writes t0 to t2, and store(1, 5)
    // writes only "t5,Name5,5.wav". A later call with other numbers therefore adds messages
    // without touching those already there.
    void store(int n, int first = 0) {
        for (int i = first; i < first + n; ++i)
            writeWav(path(QStringLiteral("t%1,Name%1,%1.wav").arg(i)), tone(1.0));
    }
    QString path(const QString& name) const { return messagesDir() + QLatin1Char('/') + name; }
    // The snapshot entry at a position, in the order playback goes through them.
    QString entry(int i) { return m().colMessages->at(i); }
    bool kept(const QString& name) const { return QFile::exists(path(name)); }
    // The caller's name is the second comma-separated field: "t5,Name5,5.wav" gives "Name5". The
    // name label is expected to show exactly this.
    QString nameOf(const QString& entry) const { return entry.section(QLatin1Char(','), 1, 1); }

    // Checks that entry `e` is the one under way. The ASSERTs guard the lookup in entry(), which
    // needs a held snapshot and an index inside it. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void expectPlaying(const QString& e) {
        EXPECT_TRUE(m().blnPlaying);
        ASSERT_TRUE(m().colMessages);
        ASSERT_TRUE(m().intMsgIndex >= 0 && m().intMsgIndex < m().colMessages->size());
        EXPECT_EQ(entry(m().intMsgIndex), e);
        EXPECT_EQ(m().lblName->text(), nameOf(e));
        EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Next"));
        EXPECT_TRUE(m().dsBuffer && m().dsBuffer->GetStatus() == 1);
    }
    // The full end of a run: snapshot dropped, index back at 0 and labels empty. A caller's
    // hang-up does not reach this state, because it keeps the snapshot for the next Play.
    void expectEnded() {
        EXPECT_FALSE(m().blnPlaying);
        EXPECT_FALSE(m().colMessages);
        EXPECT_EQ(m().intMsgIndex, 0);
        EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Play"));
        // Joining the three texts checks in one comparison that each of them is empty.
        EXPECT_EQ(m().lblTime->text() + m().lblName->text() + m().lblNumber->text(), QString());
    }

    // A caller on the line who has keyed the remote code during the greeting.
    std::shared_ptr<SimCall> remoteCaller() {
        setSetting(QStringLiteral("Secret"), QStringLiteral("77"));
        switchOn();
        auto call = ringingCall(5);
        advance(50);
        call->key(QStringLiteral("77"));
        // No time is advanced after the code is keyed, so on return playback mode has begun but
        // its next tick is still to come. The empty-folder test relies on this to see the call
        // still up.
        settle();
        return call;
    }
};

// Message k is the second of three, at position 1, so that there is a message before it that was
// heard and one after it to go on to. Each row takes one action while k plays.
TEST_F(Playback, WhatBecomesOfMessageKAndWhatPlaysNext) {
    enum Action { PlaysToItsEnd, Next, Repeat, Stop, NextIsUnplayable };
    struct Case {
        const char* name;
        Action action;
        bool kKept;
        int playsNext;  // position in the snapshot; -1: playback has ended
    } cases[] = {{"to its end", PlaysToItsEnd, false, 2},
                 {"Next", Next, false, 2},
                 {"Repeat", Repeat, true, 1},
                 {"Stop", Stop, true, -1},
                 {"next unplayable", NextIsUnplayable, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        // The rows share one machine, so boxes left by an earlier row would spoil the checks for
        // an empty or single-entry list below.
        boxes.clear();
        store(3);
        m().cmdPlay->click();
        const QStringList snapshot = *m().colMessages;
        // The messages last 1000 ms, so after 1100 ms the first is over and the second has just
        // begun.
        advance(1100);
        expectPlaying(snapshot[1]);
        // The file is spoiled after the snapshot was taken and before its turn, so playback meets
        // it in the middle of a run. The QFile closes at the end of this block, which puts the
        // bytes on disk before the machine opens the file.
        if (c.action == NextIsUnplayable) {
            QFile bad(path(snapshot[2]));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write("not a sound");
        }

        // Counted while message k is already playing, so exactly one more start means that the
        // expected message was started anew. Without this, Repeat could pass merely because k had
        // never stopped.
        const int starts = audio->defaultOut()->starts();
        switch (c.action) {
            case PlaysToItsEnd:
            case NextIsUnplayable:
                advance(1100);
                break;
            case Next:
                m().cmdPlay->click();
                advance(50);
                break;
            case Repeat:
                m().cmdRepeat->click();
                advance(50);
                break;
            case Stop:
                m().cmdStop->click();
                advance(50);
                break;
        }

        EXPECT_FALSE(kept(snapshot[0]));
        EXPECT_EQ(kept(snapshot[1]), c.kKept);
        if (c.playsNext >= 0) {
            expectPlaying(snapshot[c.playsNext]);
            EXPECT_EQ(audio->defaultOut()->starts(), starts + 1) << "played from its start";
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            expectEnded();
        }
        if (c.action == Stop) {
            EXPECT_TRUE(kept(snapshot[2]));
        }
        if (c.action == NextIsUnplayable) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("PlayFile Failed: ")));
            // Set aside, not lost, and no longer in the way of the next run.
            EXPECT_FALSE(kept(snapshot[2]));
            EXPECT_TRUE(QFile::exists(path(snapshot[2]) + QStringLiteral(".bad")));
            // Zero is right here: the first two messages were heard and deleted, and the third was
            // renamed and no longer counts as a message.
            EXPECT_EQ(m().lblNumMsg->text(), QStringLiteral("0"));
        }
        // Ends the rows that are still playing. Otherwise the next row's click on Play would act
        // as Next in the old run instead of taking a new snapshot.
        m().cmdStop->click();
        advance(50);
    }
}

// Besides the three command keys, the rows try "5" and "#", which must leave the running message
// alone: the same position and no new start.
TEST_F(Playback, RemoteKeysOneTwoThreeAreNextRepeatAndStop) {
    struct Case {
        const char* key;
        bool secondKept;
        int playsNext;  // position in the snapshot; -1: playback has ended and the call with it
    } cases[] = {{"1", false, 2}, {"2", true, 1}, {"3", true, -1}, {"5", true, 1}, {"#", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        store(3);
        auto call = remoteCaller();
        const QStringList snapshot = *m().colMessages;
        advance(1100);
        expectPlaying(snapshot[1]);
        // Moves well into the second message, about 600 ms of its 1000, so that the key arrives
        // mid-message and the 50 ms that follow cannot reach its natural end.
        advance(500);
        const int starts = line->waveOutDevice()->starts();

        call->key(QLatin1String(c.key));
        settle();
        advance(50);

        EXPECT_FALSE(kept(snapshot[0]));
        EXPECT_EQ(kept(snapshot[1]), c.secondKept);
        EXPECT_TRUE(kept(snapshot[2]));
        if (c.playsNext >= 0) {
            expectPlaying(snapshot[c.playsNext]);
            // Keys 1 and 2 both start a sound, the next message or the same one again. The other
            // keys that stay in playback must leave the start count as it was.
            const bool restarted = c.key == QLatin1String("1") || c.key == QLatin1String("2");
            EXPECT_EQ(line->waveOutDevice()->starts(), starts + (restarted ? 1 : 0));
            EXPECT_FALSE(call->disconnectCode().has_value());
            call->hangUp();
            settle();
        } else {
            expectEnded();
            EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
        }
        m().cmdOn->click();
        // The caller's hang-up leaves the snapshot held. The next row deletes the folder and would
        // otherwise continue a list from the previous one.
        m().colMessages.reset();
    }
}

// Both ways in must end alike for the last message: file deleted, count at 0, playback state
// cleared. A remote run also drops the call, since nothing is left to play to the caller.
TEST_F(Playback, OneMessageToItsEndIsDeletedAndEndsPlaybackHangingUpARemoteCaller) {
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        store(1);
        std::shared_ptr<SimCall> call;
        if (remote)
            call = remoteCaller();
        else
            m().cmdPlay->click();
        ASSERT_TRUE(m().blnPlaying);
        EXPECT_EQ(m().lblName->text(), QStringLiteral("Name0"));
        advance(1100);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(m().lblNumMsg->text(), QStringLiteral("0"));
        expectEnded();
        if (remote) {
            EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
            EXPECT_FALSE(m().objCall);
            EXPECT_FALSE(call->heard().empty());
        }
    }
}

// With no messages, Play still enters playback mode, but nothing starts and the button keeps its
// "&Play" text. Stop then takes effect without a tick, as no sound has to be ended first.
TEST_F(Playback, EmptyFolderLocallyPlaysNothingAndStopLeavesAtOnce) {
    frmMain& f = m();
    f.lblName->setText(QStringLiteral("kept"));
    f.cmdPlay->click();
    EXPECT_TRUE(f.blnPlaying);
    EXPECT_EQ(f.cmdPlay->text(), QStringLiteral("&Play"));
    EXPECT_EQ(audio->defaultOut()->starts(), 0);
    f.cmdStop->click();
    EXPECT_FALSE(f.blnPlaying);
    EXPECT_FALSE(f.colMessages);
    EXPECT_EQ(f.lblName->text(), QStringLiteral("kept")) << "no labels cleared on this path";
}

TEST_F(Playback, LocalPlaybackModeWithNothingPlayingIsLeftAtOnceWhateverOldBufferIsHeld) {
    store(1);
    m().cmdPlay->click();
    advance(1100);
    // The held buffer belongs to a message that is over. Its mere presence must not be taken for
    // something playing, or Stop and Play below would wait for a tick.
    ASSERT_TRUE(m().dsBuffer) << "the finished message's buffer is still held";

    // Stop leaves at once.
    m().cmdPlay->click();
    ASSERT_TRUE(m().blnPlaying);
    m().cmdStop->click();
    EXPECT_FALSE(m().blnPlaying);
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Play"));

    // Play leaves at once too, and starts afresh with what has arrived since.
    m().cmdPlay->click();
    // The message arrives while the empty playback mode is on, after its snapshot was taken. Only
    // a Play that leaves that mode and takes a new snapshot can find it.
    store(1, 5);
    m().cmdPlay->click();
    expectPlaying(QStringLiteral("t5,Name5,5.wav"));
}

// An empty run is still entered when the code is keyed. The hang-up comes with the tick that finds
// nothing to play, hence the checks before and after the 50 ms.
TEST_F(Playback, EmptyFolderRemotelyHangsUpAtTheNextTick) {
    auto call = remoteCaller();
    EXPECT_TRUE(m().blnPlaying);
    EXPECT_FALSE(call->disconnectCode().has_value());
    advance(50);
    EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
    expectEnded();
}

// Several clicks on Repeat before one tick must have the effect of a single one. They must neither
// skip on nor delete the message.
TEST_F(Playback, RepeatPlaysTheMessageAgainAndRepeatsBetweenTicksStopAtTheFirst) {
    for (int repeats : {1, 2, 3}) {
        SCOPED_TRACE(repeats);
        store(2);
        m().cmdPlay->click();
        const QString first = entry(0);
        advance(500);
        for (int i = 0; i < repeats; ++i) m().cmdRepeat->click();
        advance(50);
        EXPECT_EQ(messages().size(), 2) << "nothing deleted";
        expectPlaying(first);
        // This makes 1450 ms since Play, past the 1000 ms length, but at most 950 ms since the
        // restart. The first message can only still be playing if Repeat really began it again.
        advance(900);
        expectPlaying(first);  // from its start, so not over yet
        m().cmdStop->click();
        advance(50);
    }
    EXPECT_TRUE(boxes.isEmpty());
}

// A hang-up interrupts the run without ending it: the list and position stay, and a later local
// Play resumes with the interrupted message from its start. Messages that came meanwhile are left
// for the run after.
TEST_F(Playback, CallerHangingUpHoldsTheSnapshotAndTheNextPlayContinuesIt) {
    store(3);
    auto call = remoteCaller();
    const QStringList snapshot = *m().colMessages;
    advance(1100);  // the first message is heard to its end
    ASSERT_EQ(m().intMsgIndex, 1);
    call->hangUp();
    settle();
    EXPECT_FALSE(m().blnPlaying);
    EXPECT_EQ(m().colMessages, snapshot);
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Play")) << "nothing plays any more";
    EXPECT_TRUE(kept(snapshot[1])) << "the interrupted message stays";

    // A message recorded meanwhile waits for the next snapshot.
    store(1, 9);
    m().cmdOn->click();
    EXPECT_TRUE(m().cmdPlay->isEnabled());
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Play"));
    m().cmdPlay->click();
    expectPlaying(snapshot[1]);
    advance(1100);
    expectPlaying(snapshot[2]);
    advance(1100);
    expectEnded();
    // Message 9 was on disk throughout the resumed run but not in its snapshot, so it is neither
    // played nor deleted.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("t9,Name9,9.wav")});
}

// The counterpart to a resumed run: here the caller had already asked to stop, so the held
// snapshot must not be continued. Play takes a new one and begins at position 0 of the two
// messages.
TEST_F(Playback, SnapshotHeldPastItsEndIsReplacedByTheNextPlay) {
    store(2);
    auto call = remoteCaller();
    call->key(QStringLiteral("3"));  // Stop, and the caller hangs up before the next tick
    call->hangUp();
    settle();
    ASSERT_TRUE(m().colMessages);
    m().cmdOn->click();
    m().cmdPlay->click();
    EXPECT_EQ(m().intMsgIndex, 0);
    EXPECT_EQ(m().colMessages->size(), 2);
    expectPlaying(entry(0));
}

// Switching on must leave playback mode even when nothing was playing. Otherwise the next caller
// would meet a machine still in playback instead of the greeting and its beep.
TEST_F(Playback, SwitchingOnDuringLocalPlaybackEndsItAndTheNextCallIsRecorded) {
    for (bool nothingPlays : {false, true}) {
        SCOPED_TRACE(nothingPlays ? "empty folder" : "message playing");
        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        if (!nothingPlays) store(1);
        m().cmdPlay->click();
        switchOn();
        advance(50);
        EXPECT_FALSE(m().blnPlaying);
        EXPECT_EQ(messages().size(), nothingPlays ? 0 : 1);

        auto call = ringingCall(5);
        // Long enough for the one-second greeting to finish, so that the beep has been sent by the
        // time it is checked.
        advance(1200);
        EXPECT_EQ(call->generatedDigits(), QStringLiteral("*")) << "the greeting's end beeps";
        EXPECT_FALSE(call->disconnectCode().has_value());
        call->hangUp();
        settle();
        m().cmdOn->click();
    }
}

// Two failures that report alike but differ in their cause. Unreadable content is the file's
// fault, so the file gets ".bad" added and leaves the list. A failing device says nothing about
// the file, which must stay a message.
TEST_F(Playback, BadFileIsSetAsideWhileADeviceFailureLeavesTheFileAlone) {
    QFile bad(path(QStringLiteral("t,bad,1.wav")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("RIFF but no sound");
    bad.close();
    m().cmdPlay->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("PlayFile Failed: ")));
    EXPECT_FALSE(m().blnPlaying) << "the failure's Stop ends playback mode at once";
    EXPECT_TRUE(m().GetMessages().isEmpty());
    EXPECT_TRUE(QFile::exists(bad.fileName() + QStringLiteral(".bad")));
    EXPECT_EQ(m().lblNumMsg->text(), QStringLiteral("0"));

    store(1);
    audio->defaultOut()->setFailure(QStringLiteral("Device gone."));
    boxes.clear();
    m().cmdPlay->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("PlayFile Failed: Device gone.")});
    advance(50);
    EXPECT_FALSE(m().blnPlaying);
    EXPECT_EQ(m().GetMessages(), QStringList{QStringLiteral("t0,Name0,0.wav")});
}

TEST_F(Playback, DeviceThatFailsDeletesNothingAndEndsTheRun) {
    // A real box runs the event loop until it is closed: the timer goes on ticking meanwhile.
    platform::desktop::setMsgBoxHook([this](const QString& text) {
        // Advancing inside the hook lets ticks arrive while the failure is still being reported.
        // Such a tick must not take the unstarted message for a finished one and delete it.
        boxes << text;
        advance(200);
    });
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        boxes.clear();
        store(3);
        std::shared_ptr<SimCall> call;
        // The two rounds share one folder: the first must leave all three messages, and the second
        // then hears two of them and fails on the third, leaving one.
        for (bool firstPlays : {false, true}) {
            SCOPED_TRACE(firstPlays ? "after one message heard" : "at the first message");
            // The steps of remoteCaller() are taken singly here, because the device failure has to
            // be set after the greeting has begun and before the code starts the messages.
            if (remote) {
                setSetting(QStringLiteral("Secret"), QStringLiteral("77"));
                switchOn();
                call = ringingCall(5);
                advance(50);
            }
            auto device = remote ? line->waveOutDevice() : audio->defaultOut();
            if (!firstPlays) device->setFailure(QStringLiteral("Device gone."));
            if (remote)
                call->key(QStringLiteral("77"));
            else
                m().cmdPlay->click();
            settle();
            if (firstPlays) {
                // The first message is heard to its end, the second starts and is heard too;
                // the third cannot start.
                advance(1100);
                device->setFailure(QStringLiteral("Device gone."));
                advance(1000);
            }
            advance(100);
            device->setFailure(QString());

            EXPECT_EQ(messages().size(), firstPlays ? 1 : 3) << "nothing unheard is deleted";
            EXPECT_FALSE(m().blnPlaying);
            EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Play"));
            EXPECT_EQ(m().lblNumMsg->text(), QString::number(messages().size()));
            if (remote) {
                // During a call the failure goes to the window title rather than to a box.
                EXPECT_TRUE(boxes.isEmpty());
                EXPECT_EQ(m().windowTitle(), QStringLiteral("PlayFIle Failed: Device gone."));
                EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
                EXPECT_FALSE(m().objCall);
                m().cmdOn->click();
            } else {
                EXPECT_EQ(boxes, QStringList{QStringLiteral("PlayFile Failed: Device gone.")});
            }
            boxes.clear();
        }
    }
}

TEST_F(Playback, MessagesPlayOldestFirstLocallyAndRemotely) {
    // Written in an order that neither the names nor the directory follow.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    const struct {
        const char* name;
        int minutes;
    } files[] = {{"t1,c,1.wav", 1}, {"t0,a,0.wav", 2}, {"t3,d,3.wav", 0}, {"t2,b,2.wav", 0}};
    // File times decide the order: b and d at minute 0, c at 1, a at 2. The equal times of b and d
    // fall back to the name, "t2" before "t3".
    const QStringList oldestFirst{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c"),
                                  QStringLiteral("a")};
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        for (const auto& f : files) {
            const QString p = path(QString::fromLatin1(f.name));
            writeWav(p, tone(1.0));
            QFile file(p);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Set after writing, since writing the sound gives the file the current time.
            ASSERT_TRUE(
                file.setFileTime(base.addSecs(60 * f.minutes), QFileDevice::FileModificationTime));
        }
        std::shared_ptr<SimCall> call;
        if (remote)
            call = remoteCaller();
        else
            m().cmdPlay->click();
        QStringList heard;
        for (int i = 0; i < 4; ++i) {
            heard << m().lblName->text();
            // Slightly more than a message's length, so each reading falls in the next message:
            // the fourth comes at 3150 ms, within the last one, and the loop ends at 4200 ms,
            // after it is over.
            advance(1050);
        }
        EXPECT_EQ(heard, oldestFirst);
        EXPECT_TRUE(messages().isEmpty());
        if (remote) {
            EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
        }
    }
}

// A greeting fails through the same kind of report as a message, but it must keep its name and
// place, unlike a bad message, which is renamed.
TEST_F(Playback, BrokenGreetingIsNeverMoved) {
    QFile greeting(greetFile());
    ASSERT_TRUE(greeting.open(QIODevice::WriteOnly));
    greeting.write("not a sound");
    greeting.close();
    switchOn();
    auto call = ringingCall(5);
    advance(50);
    EXPECT_TRUE(m().windowTitle().startsWith(QStringLiteral("PlayFIle Failed: ")));
    EXPECT_TRUE(QFile::exists(greetFile()));
}

TEST_F(Playback, SnapshotTooLargeForSixteenBitPositionsIsCut) {
    writeWav(path(QStringLiteral("0.wav")), tone(0.01));
    QFile one(path(QStringLiteral("0.wav")));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    // One sound is made and its bytes are copied to the other 32759 files, which is cheaper than
    // generating each.
    const QByteArray wav = one.readAll();
    for (int i = 1; i < 32760; ++i) {
        QFile f(path(QStringLiteral("%1.wav").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wav);
    }
    m().cmdPlay->click();
    ASSERT_TRUE(m().colMessages);
    EXPECT_EQ(m().colMessages->size(), 32756);
    // Stop is clicked before any time is advanced. The sounds last only 10 ms, so a tick before it
    // could find the first one finished and delete it, and the final count would no longer be
    // 32760.
    m().cmdStop->click();
    advance(50);
    EXPECT_FALSE(m().blnPlaying);
    EXPECT_EQ(m().intMsgIndex, 0);
    EXPECT_EQ(messages().size(), 32760) << "nothing deleted";
}

}  // namespace
}  // namespace kestrin::test
