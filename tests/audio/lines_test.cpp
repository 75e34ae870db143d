/*
 * Checks how the machine turns a telephone line into sound devices when it is switched on. The
 * tests add simulated lines whose capture and playback sides carry wave device numbers, select a
 * line through the "Card" setting and click the machine on. The machine then looks for a sound
 * device named "WaveIn" or "WaveOut" plus the number and keeps its GUID, which the tests compare
 * with the GUID they find by listing the devices themselves. Lines are added first, because the
 * lookup happens at switch-on.
 */
#include <gtest/gtest.h>

#include "platform/telephony/LegacyLine.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::SimLineConfig;

SimLineConfig lineConfig(const char* name, std::optional<uint32_t> in,
                         std::optional<uint32_t> out) {
    SimLineConfig c;
    c.name = QString::fromLatin1(name);
    c.waveIn = in;
    c.waveOut = out;
    return c;
}

class Lines : public MachineFixture {
  protected:
    // Falls back to a text no device has as its GUID, so a missing device makes a comparison fail
    // instead of matching an empty result.
    QString inputGuid(const QString& moduleName) {
        for (auto& d : sound.inputs())
            if (d->info().name == moduleName) return d->info().guid;
        return QStringLiteral("no input %1").arg(moduleName);
    }
    QString outputGuid(const QString& moduleName) {
        for (auto& d : sound.outputs())
            if (d->info().name == moduleName) return d->info().guid;
        return QStringLiteral("no output %1").arg(moduleName);
    }
    void switchOnAt(const char* card) {
        setSetting(QStringLiteral("Card"), QString::fromLatin1(card));
        switchOn();
        ASSERT_EQ(machine().cmdOn->text(), QStringLiteral("&Off"));
    }
};

TEST_F(Lines, AddressNUsesLineDeviceNMinusOneAndItsDevicesByModuleName) {
    addLine(lineConfig("A", 4, 5));
    addLine(lineConfig("B", 6, 7));
    struct Case {
        const char* card;
        const char* in;
        const char* out;
    } cases[] = {{"A", "WaveIn 4", "WaveOut 5"}, {"B", "WaveIn 6", "WaveOut 7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        switchOnAt(c.card);
        EXPECT_EQ(machine().strWaveIn, inputGuid(QString::fromLatin1(c.in)));
        EXPECT_EQ(machine().strWaveOut, outputGuid(QString::fromLatin1(c.out)));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        machine().cmdOn->click();
    }
}

TEST_F(Lines, FailuresShowTheirMessageOncePerLookupAndTheMachineStillSwitchesOn) {
    addLine(lineConfig("Line 1", 1, 1));
    addLine(lineConfig("No capture", std::nullopt, 2));
    SimLineConfig closed = lineConfig("Closed", 3, 3);
    closed.openFails = true;
    addLine(closed);
    struct Case {
        const char* card;
        bool initFails;
        // One box for each of the two lookups, capture and playback, hence the doubled texts. A
        // line without a capture device is no failure and shows none.
        QStringList shown;
        bool outFound;
    } cases[] = {
        {"Closed", false, {"Can not open legacy line 3", "Can not open legacy line 3"}, false},
        {"No capture", false, {}, true},
        {"Line 1", true, {"Can not init TAPI 2.1", "Can not init TAPI 2.1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        boxes.clear();
        platform::telephony::setLegacyInitFailure(c.initFails);
        switchOnAt(c.card);
        EXPECT_EQ(boxes, c.shown);
        EXPECT_EQ(machine().strWaveIn, QString());
        EXPECT_EQ(!machine().strWaveOut.isEmpty(), c.outFound);
        machine().cmdOn->click();
    }
}

TEST_F(Lines, DeviceIdAboveAByteIsReducedToItsLowByte) {
    // Only the low eight bits count: 0x101 & 0xFF is 1, and 0x2FF & 0xFF is 255.
    addLine(lineConfig("Line 1", 0x101, 0x2FF));
    switchOnAt("Line 1");
    EXPECT_EQ(machine().strWaveIn, inputGuid(QStringLiteral("WaveIn 1")));
    EXPECT_EQ(machine().strWaveOut, outputGuid(QStringLiteral("WaveOut 255")));
}

TEST_F(Lines, OnlyTheExactClassWaveOutSearchesThePlaybackDevices) {
    addLine(lineConfig("Line 1", 2, 5));
    // Shares its number with the line's playback device, so a search among the capture devices
    // yields this one's GUID and not an empty result.
    audio->addInput(QStringLiteral("WaveIn 5"));
    switchOnAt("Line 1");
    struct Case {
        const char* cls;
        QString guid;
    } cases[] = {{"wave/out", outputGuid(QStringLiteral("WaveOut 5"))},
                 {"Wave/Out", inputGuid(QStringLiteral("WaveIn 5"))},
                 {"WAVE/OUT", inputGuid(QStringLiteral("WaveIn 5"))}};
    for (const Case& c : cases)
        EXPECT_EQ(machine().stream.GetDSDeviceGuid(1, QString::fromLatin1(c.cls)), c.guid) << c.cls;
}

TEST_F(Lines, ModuleNameMustMatchExactlyAndTheFirstMatchWins) {
    auto line1 = addLine(lineConfig("Line 1", 3, 3));
    // With the exact name gone, the look-alikes added next, which differ in case, a leading zero
    // or a space, must not be taken for it.
    audio->removeInput(line1->waveInDevice());
    for (const char* near : {"wavein 3", "WaveIn 03", "WaveIn 3 ", "WaveIn3"})
        audio->addInput(QString::fromLatin1(near));
    switchOnAt("Line 1");
    EXPECT_EQ(machine().strWaveIn, QString());

    const QString first = audio->addInput(QStringLiteral("WaveIn 3"))->info().guid;
    audio->addInput(QStringLiteral("WaveIn 3"));
    // Asks again directly, because these devices were added after the lookup at switch-on.
    EXPECT_EQ(machine().stream.GetDSDeviceGuid(1, QStringLiteral("wave/in")), first);
}

}  // namespace
}  // namespace kestrin::test
