// The names and identifiers the ALSA backend lists its devices under are those the same devices
// had before it (PortAudio's ALSA host made them), so an owner's saved choice still finds its
// device.

#include <gtest/gtest.h>

#include "platform/sound/alsa/AlsaNames.h"

using namespace platform::sound;

namespace {

struct CardCase {
    const char* card;
    const char* device;
    int cardIndex;
    int deviceIndex;
    const char* listed;
};

TEST(AlsaDeviceNames, CardDevicesLeaveOutTheWordsTheyShareWithTheirCard) {
    const CardCase cases[] = {
        {"HDA Intel PCH", "ALC3246 Analog", 0, 0, "HDA Intel PCH: ALC3246 Analog (hw:0,0)"},
        {"HDA Intel PCH", "HDMI 0", 0, 3, "HDA Intel PCH: HDMI 0 (hw:0,3)"},
        // The card's words, in order, before the device's own.
        {"HDA Intel", "HDA Intel HDMI", 0, 7, "HDA Intel: HDMI (hw:0,7)"},
        // Nothing of its own left.
        {"USB Audio Device", "USB Audio", 1, 0, "USB Audio Device: - (hw:1,0)"},
        // A card word that does not start the device's name is passed over, and the device's own
        // separator goes.
        {"C-Media USB Audio Device", "USB Audio - Front", 2, 0,
         "C-Media USB Audio Device: Front (hw:2,0)"},
        // A word shared only in part stays whole.
        {"Generic", "Generic_1 Analog", 1, 2, "Generic: Generic_1 Analog (hw:1,2)"},
        {"Loopback", "", 3, 1, "Loopback: - (hw:3,1)"},
    };
    for (const CardCase& c : cases)
        EXPECT_EQ(hardwareDeviceName(QString::fromUtf8(c.card), QString::fromUtf8(c.device),
                                     c.cardIndex, c.deviceIndex)
                      .toStdString(),
                  c.listed)
            << c.card << " / " << c.device;
}

TEST(AlsaDeviceNames, IdentifiersAreTheOnesSavedBefore) {
    EXPECT_EQ(alsaDeviceGuid(QStringLiteral("default"), true),
              QStringLiteral("{55610499-27AF-A80B-55B2-37825545419E}"));
    EXPECT_EQ(alsaDeviceGuid(QStringLiteral("default"), false),
              QStringLiteral("{F2E2623F-A941-7EBD-15DF-498E30CA5C6D}"));
    EXPECT_EQ(alsaDeviceGuid(QStringLiteral("HDA Intel PCH: ALC3246 Analog (hw:0,0)"), true),
              QStringLiteral("{96ED9BBB-1D79-811C-34CF-AFDAEDC3871F}"));
}

}  // namespace
