// Every call the machine sees leaves one row in the call history, saying what became of it.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "history/HistoryGate.h"
#include "history/HistoryStore.h"
#include "messages/RemoteCode.h"
#include "platform/desktop/WallClock.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using history::CallRecord;
using history::Outcome;
using platform::telephony::CallerId;
using platform::telephony::SimCall;

// Joins the machine to a HistoryStore along two paths: a call the machine handled reaches the
// store through the callEnded signal, while a blocked caller is stopped by the gate that the store
// hands to the telephony. The tests play calls and read the result back with rows().
class CallHistory : public MachineFixture {
  protected:
    void SetUp() override {
        useLineWithGreeting();
        setSetting(QStringLiteral("Secret"), RemoteCode::protect(QStringLiteral("2468")));
        setSetting(QStringLiteral("MaxMessage"), QStringLiteral("5"));
        store = std::make_unique<history::HistoryStore>(home());
        QObject::connect(&machine(), &frmMain::callEnded, store.get(),
                         &history::HistoryStore::record);
        telephony.setCallGate(store->gate());
    }
    // The store is destroyed with the fixture, after TearDown() has run, so the gate that came
    // from it is taken out of the telephony while both still exist.
    void TearDown() override { telephony.setCallGate(nullptr); }

    // Every row in the store, oldest first.
    std::vector<CallRecord> rows() {
        // The spy has to exist before loadCalls(), and its first signal is read only after
        // flush(), by which time callsLoaded must have fired. The rows arrive newest first in a
        // shared const vector, so they are copied before being reversed.
        QSignalSpy loaded(store.get(), &history::HistoryStore::callsLoaded);
        store->loadCalls();
        store->flush();
        auto calls = *loaded.at(0).at(0).value<std::shared_ptr<const std::vector<CallRecord>>>();
        std::reverse(calls.begin(), calls.end());
        return calls;
    }

    // A call answered at the fifth ring and greeted for a second: now at the beep.
    std::shared_ptr<SimCall> greeted(const QString& number) {
        auto c = ringingCall(5, CallerId{QStringLiteral("Ann"), number});
        advance(50 + 1000 + 100);
        return c;
    }
    // Keys the digits while the one-second greeting plays, settling after each so that it is
    // handled before the next one comes. The 200 ms afterwards let the machine act on the code
    // before the caller hangs up.
    void keyed(const QString& number, const QString& digits) {
        auto c = ringingCall(5, CallerId{QStringLiteral("Ann"), number});
        advance(50);
        for (QChar d : digits) {
            c->key(QString(d));
            settle();
        }
        advance(200);
        c->hangUp();
        settle();
    }

    std::unique_ptr<history::HistoryStore> store;
};

// Plays the cases one after another against the same machine and store, so rows pile up and each
// case looks only at those added since it began. A case passes when the row with its caller's
// number carries the expected outcome.
TEST_F(CallHistory, EachOutcomeLeavesItsRow) {
    switchOn();
    struct Case {
        const char* number;
        Outcome outcome;
        std::function<void()> play;
    } cases[] = {
        {"101", Outcome::Message,
         [&] {
             auto c = greeted("101");
             c->speak(tone(2));
             advance(2000);
             c->hangUp();
             settle();
         }},
        {"102", Outcome::NoMessage,
         [&] {  // hung up on the greeting
             auto c = ringingCall(5, CallerId{QStringLiteral("Ann"), QStringLiteral("102")});
             // By 300 ms the call has been answered, but the one-second greeting is still running.
             advance(300);
             c->hangUp();
             settle();
         }},
        {"103", Outcome::NoMessage,
         [&] {  // hung up at the beep
             auto c = greeted("103");
             c->hangUp();
             settle();
         }},
        {"104", Outcome::NoMessage,
         [&] {  // hung up while it rang
             auto c = ringingCall(2, CallerId{QStringLiteral("Ann"), QStringLiteral("104")});
             c->hangUp();
             settle();
         }},
        {"110", Outcome::NoMessage,
         [&] {  // gone before the machine saw the call
             line->offerCall(CallerId{QStringLiteral("Ann"), QStringLiteral("110")})->hangUp();
             settle();
         }},
        {"106", Outcome::Busy,
         [&] {  // the second caller, while 105 rings, is turned away; 105 then hangs up
             auto first = ringingCall(2, CallerId{QStringLiteral("Ann"), QStringLiteral("105")});
             line->offerCall(CallerId{QStringLiteral("Bob"), QStringLiteral("106")});
             settle();
             first->hangUp();
             settle();
         }},
        {"107", Outcome::RemotePlayed, [&] { keyed("107", "2468"); }},
        {"108", Outcome::RemoteWrongCode, [&] { keyed("108", "1357"); }},
        {"109", Outcome::RemoteLockedOut,
         [&] {
             const QDateTime now = platform::desktop::currentDateTimeUtc();
             // Tops the count up from whatever earlier cases left to one short of freeTries, so
             // that the wrong code keyed next is the failure that reaches the limit.
             while (machine().remoteTries.failures() < RemoteLockout::freeTries - 1)
                 machine().remoteTries.recordFailure(now);
             keyed("109", "1357");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const auto before = rows().size();
        // Taken before the call is offered, so the row's start time cannot lie before it.
        const qint64 start = platform::desktop::currentDateTimeUtc().toMSecsSinceEpoch();
        c.play();
        advance(100);
        const std::vector<CallRecord> all = rows();
        ASSERT_GT(all.size(), before);
        // With the oldest row first, the first "before" entries belong to earlier cases. The
        // number is still needed to pick the row: the case for 106 adds two, one of them for 105.
        auto it = std::find_if(all.begin() + static_cast<qsizetype>(before), all.end(),
                               [&](const CallRecord& r) { return r.number == c.number; });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->outcome, c.outcome);
        EXPECT_EQ(it->line, QStringLiteral("Line 1"));
        EXPECT_EQ(it->name, it->number == "106" ? QStringLiteral("Bob") : QStringLiteral("Ann"));
        EXPECT_GE(it->startedMs, start);
        if (c.outcome == Outcome::Message) {
            // Only the first case speaks after the beep, so there is exactly one message file to
            // compare with.
            ASSERT_EQ(messages().size(), 1);
            EXPECT_EQ(it->messageFile, messages()[0]);
            // The 50 + 1000 + 100 ms in greeted() and the 2000 ms of speech make 3150 ms, even if
            // the rings take no time at all.
            EXPECT_GE(it->durationMs, 3000) << "rings, greeting and message";
        } else {
            EXPECT_TRUE(it->messageFile.isEmpty());
        }
    }
    // Each call one row, the turned-away caller's beside that of the one served.
    EXPECT_EQ(rows().size(), std::size(cases) + 1);
}

TEST_F(CallHistory, ABlockedCallerNeverRingsLeavesNoMessageAndLeavesARow) {
    setSetting(QStringLiteral("NumRings"), QStringLiteral("2"));
    switchOn();
    store->addBlock({0, QStringLiteral("0301234"), QStringLiteral("Nuisance"), 1, 0});
    store->addBlock({0, QStringLiteral("0900*"), {}, 2, 0});
    store->flush();
    QSignalSpy ended(&machine(), &frmMain::callEnded);
    struct Case {
        std::optional<CallerId> id;
        // Set anew for each case. It concerns only callers without an ID: the last case has it on
        // and still gets through, because its number is shown.
        bool withheldBlocked;
        bool blocked;
    } cases[] = {
        {CallerId{"Nuisance", "0301234"}, false, true},
        {CallerId{"Pay", "09005551"}, false, true},
        {CallerId{"Near", "03012345"}, false, false},  // an exact entry is no prefix
        {CallerId{"Friend", "0900"}, false, true},     // a prefix blocks itself too
        {std::nullopt, false, false},
        {std::nullopt, true, true},
        {CallerId{"Other", "0123"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id ? c.id->number.toStdString() : "withheld");
        store->setBlockWithheld(c.withheldBlocked);
        store->flush();
        const auto before = rows().size();
        const int endedBefore = static_cast<int>(ended.size());
        auto call = line->offerCall(c.id);
        // One ring more than NumRings, so a call that gets through is answered at the next tick.
        // The 1200 ms then carry it past the one-second greeting.
        for (int i = 0; i < 3; ++i) line->ring();
        settle();
        advance(1200);
        EXPECT_EQ(call->refused(), c.blocked);
        EXPECT_EQ(call->answered(), !c.blocked);
        if (c.blocked) {
            EXPECT_EQ(call->disconnectCode(), platform::telephony::DC_REJECTED);
            EXPECT_FALSE(machine().objCall) << "the machine never saw it";
            EXPECT_EQ(machine().intRings, 0);
            // A blocked call emits no callEnded, so its row cannot have come through the
            // connection made in SetUp().
            EXPECT_EQ(ended.size(), endedBefore);
        }
        call->hangUp();
        settle();
        advance(100);
        store->flush();
        const auto all = rows();
        // Blocked calls are hung up like the others, and that must not add a second row.
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.back().outcome, c.blocked ? Outcome::Blocked : Outcome::NoMessage);
        if (c.blocked) {
            EXPECT_EQ(all.back().number, c.id ? c.id->number : QString());
            EXPECT_EQ(all.back().line, QStringLiteral("Line 1"));
        }
    }
    EXPECT_TRUE(messages().isEmpty());
    // Each entry counts the calls it blocked.
    QSignalSpy changed(store.get(), &history::HistoryStore::blocksChanged);
    // The last case left the blocking of withheld numbers on, so this is a real change, and it
    // makes the store send out its entries with their current counts.
    store->setBlockWithheld(false);
    store->flush();
    ASSERT_EQ(changed.size(), 1);
    const auto entries = changed[0][0].value<std::vector<history::BlockEntry>>();
    ASSERT_EQ(entries.size(), 2u);
    // The exact entry stopped only 0301234, while 0900* stopped both 09005551 and 0900. The
    // withheld caller was blocked by the switch and counts for neither entry.
    EXPECT_EQ(entries[0].calls, 1);
    EXPECT_EQ(entries[1].calls, 2);
}

TEST_F(CallHistory, ACallWhileTheMachineIsOffIsRecordedAsRefused) {
    switchOn();
    // The button toggles, so this click switches the machine off again; the assertion makes sure
    // of that before the call is offered.
    machine().cmdOn->click();
    ASSERT_FALSE(machine().isOn());
    auto call = line->offerCall(CallerId{"Ann", "0123"});
    settle();
    store->flush();
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].outcome, Outcome::RefusedOff);
    EXPECT_EQ(all[0].number, "0123");
    EXPECT_FALSE(call->answered());
}

}  // namespace
}  // namespace kestrin::test
