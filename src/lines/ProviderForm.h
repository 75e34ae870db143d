#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/telephony/sip/LinesConfig.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace platform::telephony::sip {
class SipLine;
class SipProvider;
}  // namespace platform::telephony::sip

namespace kestrin::lines {

// Adds or edits a line with a SIP provider: the few things a provider hands out (its domain,
// the user name and password) and, under Advanced, the rest of the line's keys. Each value is
// checked as it is typed, with the lines.ini reader's rules and words. Test registers with the
// values as they stand, without saving them. GUI thread.
class ProviderForm : public QDialog {
    Q_OBJECT
  public:
    // A key of the line, its box and what the reader says of the value in it.
    struct Field {
        QString key;
        QLineEdit* edit = nullptr;
        QLabel* fault = nullptr;
    };

    // `provider` (may be null) tries the registration for Test.
    ProviderForm(platform::telephony::sip::SipProvider* provider, QWidget* parent = nullptr);
    ~ProviderForm() override;

    // Fills the boxes from the keys of an existing line (key, value), its [group] in lines.ini.
    // Its password box stays empty where the password is in the keyring, and Test then uses the
    // keyring's.
    void load(const std::vector<std::pair<QString, QString>>& keys, const QString& group);
    // The keys as the form holds them: every key of the form, "" where the box is empty (the
    // reader's default).
    std::vector<std::pair<QString, QString>> keys() const;
    // The line the keys describe, and the reader's faults (none when the line can be used).
    platform::telephony::sip::LinesFile line() const;

    Field* field(const QString& key);
    // Whether the password is to be kept in the desktop's keyring rather than in lines.ini.
    bool keepInKeyring() const;
    QCheckBox* chkKeyring;
    QLabel* lblPassword;  // where the password is kept now
    QPushButton* cmdTest;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QCheckBox* chkAdvanced;
    QWidget* advanced;
    QLabel* lblTest;  // the registrar's answer to Test
    QLabel* lblFaults;

    // Test's outcome arrived (lblTest holds it).
    Q_SIGNAL void tested();

  private:
    void check(Field& f);
    void test();
    void startTrial(platform::telephony::sip::LineConfig config);
    void pollTest();
    void endTest();

    platform::telephony::sip::SipProvider* provider_;
    std::vector<Field> fields_;
    std::shared_ptr<platform::telephony::sip::SipLine> trial_;
    QTimer* poll_;
    qint64 deadline_ = 0;
    // The keyring's key of the edited line's password; empty where it is not in the keyring.
    QString keyringKey_;
    // Counts the Tests, so that the keyring's answer for an earlier one is left unused.
    int tests_ = 0;
};

// A provider's domain as the owner may type it ("sip.example.com") as the registrar's address.
QString registrarAddress(const QString& typed);

}  // namespace kestrin::lines
