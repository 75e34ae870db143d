#pragma once

// The program's platform around a Lines window, for the window's tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "lines/LinesWindow.h"
#include "lines/ProviderForm.h"
#include "platform/sound/SoundService.h"
#include "platform/telephony/TAPI.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/modem/ModemProvider.h"
#include "platform/telephony/sip/SipProviderImpl.h"

namespace kestrin::lines {

namespace tel = platform::telephony;

// An owner's lines.ini: comments, spacing and a modem line the window must keep as they are.
inline const char* const kOwnersFile =
    "; my lines\n"
    "[local]\n"
    "name = Desk line\n"
    "listen  =  127.0.0.1:5060\n"
    "\n"
    "# the landline\n"
    "[home]\n"
    "modem=/dev/ttyACM0\n";

// The program's platform around a window: the SIP and modem providers (without lines until the
// test starts some), a telephony object as the machine holds one, and lines.ini in a private
// configuration folder.
class LinesWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        telephony.addProvider(provider);
        telephony.addProvider(modems);
        tapi = telephony.createTapi();
        tapi->Initialize();
    }
    void TearDown() override {
        window.reset();
        if (tapi) tapi->Shutdown();
        qunsetenv("XDG_CONFIG_HOME");
    }
    QString path() const { return config.filePath("Kestrin/lines.ini"); }
    void write(const QByteArray& text) {
        QDir().mkpath(config.filePath("Kestrin"));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray contents() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes lines.ini and has its lines running, as a start of the program on that file has.
    void startWith(const QByteArray& text) {
        write(text);
        uint32_t index = 0;
        for (const auto& line : tel::sip::parseLines(QString::fromUtf8(text)).lines)
            provider->addLine(line, index++);
        for (const auto& line : tel::modem::parseModemLines(QString::fromUtf8(text)).lines)
            modems->addLine(line, index++);
    }
    // The line the machine is switched on to, as the window asks for it.
    QString machineOn;
    LinesWindow& open() {
        window = std::make_unique<LinesWindow>(
            LinesWindow::Services{[this] { return telephony.addresses(); }, provider.get(),
                                  [] { return 7u; }, [this] { return machineOn; }, modems.get()});
        window->show();
        return *window;
    }
    // The names Setup would offer: the telephony object's lines that have terminals.
    QStringList setupNames() {
        QStringList names;
        const auto all = tapi->Addresses();
        for (long i = 1; i <= all->Count(); ++i)
            if (all->Item(i)->QueryAddressCapabilities()->QueryTerminalSupport())
                names << all->Item(i)->AddressName();
        return names;
    }
    static void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void type(ProviderForm& form, const char* key, const QString& text) {
        QLineEdit* edit = form.field(QLatin1String(key))->edit;
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    QTemporaryDir config;
    platform::sound::SoundService sound;
    std::shared_ptr<tel::sip::SipProvider> provider =
        std::make_shared<tel::sip::SipProvider>(sound, std::vector<tel::sip::LineConfig>{});
    std::shared_ptr<tel::modem::ModemProvider> modems = std::make_shared<tel::modem::ModemProvider>(
        sound, std::vector<tel::modem::ModemLineConfig>{});
    tel::TelephonyService telephony;
    std::shared_ptr<tel::TAPI> tapi;
    std::unique_ptr<LinesWindow> window;
};

}  // namespace kestrin::lines
