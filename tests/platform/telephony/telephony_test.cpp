#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>
#include <utility>

#include "platform/telephony/TAPI.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/sim/SimProvider.h"

namespace platform::telephony {
namespace {

struct Sink : ITTAPIDispatchEventNotification {
    std::vector<TAPI_EVENT> kinds;
    void Event(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject>) override {
        kinds.push_back(kind);
    }
};

// Notes each event with how deep in the handlers' yields it came, and yields (a nested event
// loop, as the machine does after an offer) in the handlers of the kinds in `yieldOn`.
struct YieldingSink : ITTAPIDispatchEventNotification {
    int32_t yieldOn = 0;
    std::function<void(TAPI_EVENT)> beforeYield;
    std::vector<std::pair<TAPI_EVENT, int>> seen;
    int depth = 0;
    void Event(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject>) override {
        seen.emplace_back(kind, depth);
        if (beforeYield) beforeYield(kind);
        if ((yieldOn & kind) == 0) return;
        ++depth;
        QCoreApplication::processEvents();
        --depth;
    }
};

// Counts what the telephony object is handed on the GUI thread: each is a turn of its own.
struct TurnCounter : QObject {
    int turns = 0;
    bool eventFilter(QObject*, QEvent*) override {
        ++turns;
        return false;
    }
};

class Telephony : public ::testing::Test {
  protected:
    Telephony() { service.addProvider(sim); }
    void pump() { QCoreApplication::processEvents(); }
    std::shared_ptr<SimProvider> sim = std::make_shared<SimProvider>();
    TelephonyService service;
};

TEST_F(Telephony, EventsReachTheSinkOnlyForFilteredKindsOnRegisteredAddresses) {
    SimLineConfig a, b;
    a.name = QStringLiteral("A");
    b.name = QStringLiteral("B");
    auto lineA = sim->addLine(a), lineB = sim->addLine(b);
    auto tapi = service.createTapi();
    tapi->Initialize();
    Sink sink;
    tapi->connectEvents(&sink);
    tapi->setEventFilter(TE_ADDRESS | TE_CALLNOTIFICATION);
    auto addresses = tapi->Addresses();
    ASSERT_EQ(addresses->Count(), 2);
    EXPECT_EQ(addresses->Item(1)->AddressName(), QStringLiteral("A"));
    EXPECT_THROW(addresses->Item(0), platform::Error);

    lineA->offerCall();
    pump();
    EXPECT_TRUE(sink.kinds.empty()) << "no registration yet";

    const int32_t cookie =
        tapi->RegisterCallNotifications(addresses->Item(1), false, true, TAPIMEDIATYPE_AUDIO, 1);
    EXPECT_NE(cookie, 0);
    auto call = lineA->offerCall();
    lineA->ring(call);
    call->hangUp();                   // TE_CALLSTATE: filtered out
    lineB->ring(lineB->offerCall());  // not registered
    pump();
    EXPECT_EQ(sink.kinds, (std::vector<TAPI_EVENT>{TE_CALLNOTIFICATION, TE_ADDRESS}));

    tapi->UnregisterNotifications(cookie);
    EXPECT_THROW(tapi->UnregisterNotifications(cookie), platform::Error);
    EXPECT_FALSE(lineA->registered());
    tapi->Shutdown();
    EXPECT_FALSE(sim->initialized());
}

// A line on a thread of its own, raising events of one call as the SIP line does.
class LineEvents : public Telephony {
  protected:
    LineEvents() {
        tapi->Initialize();
        tapi->connectEvents(&sink);
        tapi->setEventFilter(TE_ADDRESS | TE_CALLNOTIFICATION | TE_CALLSTATE);
        tapi->RegisterCallNotifications(line, false, true, TAPIMEDIATYPE_AUDIO, 1);
    }
    // Raised on another thread, as a line's own thread does.
    void raise(std::vector<TAPI_EVENT> kinds) {
        std::thread([&] {
            for (TAPI_EVENT kind : kinds) tapi->raise(kind, event(kind), line);
        }).join();
    }
    std::shared_ptr<ITTapiEventObject> event(TAPI_EVENT kind) {
        switch (kind) {
            case TE_CALLNOTIFICATION:
                return std::make_shared<ITCallNotificationEvent>(call);
            case TE_ADDRESS:
                return std::make_shared<ITAddressEvent>(AE_RINGING, line, call);
            default:
                return std::make_shared<ITCallStateEvent>(call, CS_DISCONNECTED);
        }
    }
    std::shared_ptr<SimLine> line = sim->addLine({});
    std::shared_ptr<SimCall> call = std::make_shared<SimCall>(*line, std::nullopt);
    std::shared_ptr<TAPI> tapi = service.createTapi();
    YieldingSink sink;
};

TEST_F(LineEvents, ABurstTakesOneTurnOfTheGuiThreadAndArrivesInOrder) {
    std::vector<TAPI_EVENT> burst{TE_CALLNOTIFICATION};
    for (int i = 0; i < 8; ++i) burst.push_back(TE_ADDRESS);
    burst.push_back(TE_CALLSTATE);
    TurnCounter counter;
    tapi->installEventFilter(&counter);
    raise(burst);
    pump();
    pump();
    std::vector<TAPI_EVENT> kinds;
    for (auto [kind, depth] : sink.seen) kinds.push_back(kind);
    EXPECT_EQ(kinds, burst);
    // The turn that delivers them, and one left in case a handler had yielded.
    EXPECT_LE(counter.turns, 2);
}

// What comes while a handler yields is delivered in that yield, however it came: the machine
// finds a caller who hung up during the offer's yield gone when the yield returns.
TEST_F(LineEvents, WhatComesBeforeOrDuringAHandlersYieldIsDeliveredInIt) {
    using Seen = std::vector<std::pair<TAPI_EVENT, int>>;
    struct Case {
        const char* what;
        std::vector<TAPI_EVENT> before;  // raised before the GUI thread runs
        std::vector<TAPI_EVENT> during;  // raised in the offer's handler, before its yield
        int32_t yieldOn;
        Seen seen;
    };
    const std::vector<Case> cases{
        {"offer, ring and hang-up together",
         {TE_CALLNOTIFICATION, TE_ADDRESS, TE_CALLSTATE},
         {},
         TE_CALLNOTIFICATION,
         {{TE_CALLNOTIFICATION, 0}, {TE_ADDRESS, 1}, {TE_CALLSTATE, 1}}},
        {"the hang-up during the offer's handler",
         {TE_CALLNOTIFICATION},
         {TE_CALLSTATE},
         TE_CALLNOTIFICATION,
         {{TE_CALLNOTIFICATION, 0}, {TE_CALLSTATE, 1}}},
        {"a ring queued with the offer, the hang-up raised in its handler",
         {TE_CALLNOTIFICATION, TE_ADDRESS},
         {TE_CALLSTATE},
         TE_CALLNOTIFICATION,
         {{TE_CALLNOTIFICATION, 0}, {TE_ADDRESS, 1}, {TE_CALLSTATE, 1}}},
        {"a yield within a yield",
         {TE_CALLNOTIFICATION, TE_ADDRESS, TE_CALLSTATE},
         {},
         TE_CALLNOTIFICATION | TE_ADDRESS,
         {{TE_CALLNOTIFICATION, 0}, {TE_ADDRESS, 1}, {TE_CALLSTATE, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.seen.clear();
        sink.yieldOn = c.yieldOn;
        sink.beforeYield = [&](TAPI_EVENT kind) {
            if (kind == TE_CALLNOTIFICATION) raise(c.during);
        };
        raise(c.before);
        pump();
        EXPECT_EQ(sink.seen, c.seen);
        pump();
        EXPECT_EQ(sink.seen.size(), c.seen.size()) << "nothing delivered twice";
    }
}

TEST_F(Telephony, RegistrationFailsWhereTheAddressCannotTakeVoiceCalls) {
    SimLineConfig data, refusing;
    data.name = QStringLiteral("Data");
    data.mediaTypes = 0x10;
    refusing.name = QStringLiteral("Refusing");
    refusing.registrationFails = true;
    sim->addLine(data);
    sim->addLine(refusing);
    auto tapi = service.createTapi();
    tapi->Initialize();
    auto addresses = tapi->Addresses();
    for (long i = 1; i <= 2; ++i)
        EXPECT_THROW(tapi->RegisterCallNotifications(addresses->Item(i), false, true,
                                                     TAPIMEDIATYPE_AUDIO, 1),
                     platform::Error);
}

}  // namespace
}  // namespace platform::telephony
