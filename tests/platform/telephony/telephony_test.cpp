#include <gtest/gtest.h>

#include <QCoreApplication>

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
