/*
 * Checks that a change saved in the Lines window does not disturb the machine while it is switched
 * on to the line being changed. Two simulated modems let the case see which one is in use: the
 * line starts on the first and is edited to name the second. The machine's stateChanged signal
 * reaches the window's machineSwitched, which applies the waiting change once the machine is off.
 * The next switch-on must then use the second modem under the new name.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "app/frmMain.h"
#include "lines/LinesWindow.h"
#include "lines/ModemForm.h"
#include "platform/telephony/modem/ModemLine.h"
#include "platform/telephony/modem/ModemProvider.h"
#include "support/MachineFixture.h"
#include "support/SimModem.h"

namespace kestrin::lines {
namespace {

namespace modem = platform::telephony::modem;

test::ModemProfile ulawModem() {
    test::ModemProfile p;
    p.compressions = {{130, "130,\"ULAW\",8,0,(8000),(0),(0)", test::SimCoding::Ulaw}};
    return p;
}

// The Lines window beside the real machine, switched on to a modem line.
class LinesMachine : public test::MachineFixture {
  protected:
    void TearDown() override {
        // The button toggles, so it is clicked only when the machine is on; the machine lets go of
        // its line before the provider is shut down.
        if (machine().isOn()) machine().cmdOn->click();
        modems->shutdown();
    }
    test::SimModem first{ulawModem()}, second{ulawModem()};
    std::shared_ptr<modem::ModemProvider> modems =
        std::make_shared<modem::ModemProvider>(sound, std::vector<modem::ModemLineConfig>{}, 1);
};

TEST_F(LinesMachine, AChangeToTheLineTheMachineIsOnWaitsForItsNextSwitchOn) {
    const QString file = QStringLiteral("[home]\nname=Landline\nmodem=%1\n")
                             .arg(QString::fromStdString(first.path()));
    QDir().mkpath(config_.filePath("Kestrin"));
    QFile f(config_.filePath("Kestrin/lines.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file.toUtf8());
    f.close();
    telephony.addProvider(modems);
    // Parsed from the same text as the file, so the running line and the one the window lists
    // agree.
    modems->addLine(modem::parseModemLines(file).lines.front(), 1);
    setSetting(QStringLiteral("Card"), QStringLiteral("Landline"));

    frmMain& m = machine();
    // As the program makes it: the line the machine is on, and its state changes followed.
    LinesWindow w(
        {[this] { return telephony.addresses(); }, nullptr, [] { return 2u; },
         [&m] { return m.isOn() && m.objAddress ? m.objAddress->AddressName() : QString(); },
         modems.get()});
    // Without this connection the window would not learn of the switch-off, and the change would
    // go on waiting.
    QObject::connect(&m, &frmMain::stateChanged, &w, &LinesWindow::machineSwitched);
    switchOn();
    ASSERT_EQ(m.cmdOn->text(), "&Off") << boxes.join(' ').toStdString();
    const auto before = m.objAddress;

    w.modemFormHook = [&](ModemForm& form) {
        form.txtName->clear();
        QTest::keyClicks(form.txtName, "Home line");
        form.cmbDevice->lineEdit()->clear();
        QTest::keyClicks(form.cmbDevice->lineEdit(), QString::fromStdString(second.path()));
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    };
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
    QSignalSpy stored(&w, &LinesWindow::stored);
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    EXPECT_TRUE(w.lblNotice->text().contains("applies when the machine is next switched on"))
        << w.lblNotice->text().toStdString();
    // The machine stays on the line as it was, on the first modem.
    EXPECT_EQ(std::shared_ptr<platform::telephony::ITAddress>(modems->lines().front()), before);
    EXPECT_EQ(m.objAddress, before);
    // Not even a reset has reached the second modem, so saving alone did not open it.
    EXPECT_FALSE(second.received("ATZ"));

    m.cmdOn->click();
    settle();
    EXPECT_TRUE(w.lblNotice->text().contains("in use now")) << w.lblNotice->text().toStdString();
    // The stored choice follows the rename; with Landline still there, the next switch-on would
    // look for a name that is gone.
    EXPECT_EQ(setting(QStringLiteral("Card")), "Home line");
    switchOn();
    ASSERT_EQ(m.cmdOn->text(), "&Off") << boxes.join(' ').toStdString();
    // A new line object, since before is still held here and cannot share its address.
    EXPECT_NE(m.objAddress, before);
    EXPECT_EQ(m.objAddress->AddressName(), "Home line");
    EXPECT_TRUE(second.received("AT+FCLASS=8"));
}

}  // namespace
}  // namespace kestrin::lines
