#include "dialogs/dlgSetup.h"

#include <QValidator>
#include <cmath>
#include <optional>

#include "app/Conversions.h"
#include "app/Fonts.h"
#include "app/Icon.h"
#include "app/MessageLength.h"
#include "app/Settings.h"
#include "app/Twips.h"
#include "app/frmMain.h"
#include "dialogs/ModalSeam.h"
#include "messages/RemoteCode.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"

namespace kestrin {

using namespace platform::telephony;
using platform::desktop::GetSetting;
using platform::desktop::SaveSetting;

namespace {

std::function<void(dlgSetup&)> execHook;

// What txtSecret holds while it stands for the stored code. Only its length can be seen (the box
// is masked), and it is not the code: the store keeps no code in clear to show.
const QChar keptMark(0x2022);
const QString keptText(3, keptMark);

// A character limit for typing and pasting. QLineEdit's own maxLength would also cut the texts
// the dialog puts in from the store, and a stored value must come back whole.
class TypingLimit : public QValidator {
  public:
    TypingLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

  private:
    int limit_;
};

// Puts in a text from the program. The limit stands aside meanwhile: a validator that finds the
// present text too long lets the next edit be too long as well.
void putText(QLineEdit* box, const QString& text) {
    const QValidator* limit = box->validator();
    box->setValidator(nullptr);
    box->setText(text);
    box->setValidator(limit);
}

// The remote code box takes the digits 0-9 only. While it stands for the stored code it also
// holds the masking marks, which the first edit takes away. How many digits a code may have is
// checked at OK, where a box can say so once rather than at every key.
class CodeDigits : public QValidator {
  public:
    CodeDigits(const bool& kept, QObject* parent) : QValidator(parent), kept_(kept) {}
    State validate(QString& input, int&) const override {
        QString digits = input;
        if (kept_) digits.remove(keptMark);
        for (const QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        return Acceptable;
    }

  private:
    const bool& kept_;
};

bool isExcludedProvider(const QString& provider) {
    for (const char* name : {"kmddsp.tsp", "ndptsp.tsp", "ipconf.tsp", "h323.tsp"})
        if (provider == QLatin1String(name)) return true;
    return false;
}

}  // namespace

void centreOver(QWidget& dialog, const QWidget& owner) {
    // Outer frames: a dialog not yet shown has no frame of its own yet, so it is taken to wear
    // the same decorations as its owner.
    const QRect o = owner.frameGeometry();
    const QSize decorations = owner.frameGeometry().size() - owner.geometry().size();
    const QSize d = dialog.size() + decorations;
    const float top = static_cast<float>(o.height() - d.height()) / 2 + static_cast<float>(o.top());
    const float left = static_cast<float>(o.width() - d.width()) / 2 + static_cast<float>(o.left());
    dialog.move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

dlgSetup::dlgSetup(frmMain& main) : QDialog(&main), main_(main) {
    setUpWindow();
    addSettingRows();
    addLineList();
    addButtons();
    setKeyboardOrder();
    connectControls();
}

// The window itself: its title, icon, font, frame and fixed size.
void dlgSetup::setUpWindow() {
    setObjectName(QStringLiteral("dlgSetup"));
    setWindowTitle(tr("Setup"));
    setWindowIcon(kestrinIcon());
    setFont(designFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(this, 3855), twipsToPixels(this, 2475));
}

// The four settings, each a caption with its box; the remote code's box takes digits only, is
// masked, and has the line that rates the code below it.
void dlgSetup::addSettingRows() {
    auto label = [this](const char* name, const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        placeTwips(l, 120, top, 1695, 255);
        return l;
    };
    auto box = [this](const char* name, int top, int limit, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setValidator(new TypingLimit(limit, e));
        placeTwips(e, 1920, top, width, 285);
        return e;
    };

    // The message length takes four digits, for lengths up to maxMessageLength; what lies
    // outside the range is refused at OK. Its box reaches nearly to the buttons, so that four
    // digits show.
    Label1 = label("Label1", tr("&Max. Message Length:"), 120);
    txtLen = box("txtLen", 120, 4, 585);
    Label2 = label("Label2", tr("&Rings To Answer:"), 480);
    txtRTA = box("txtRTA", 480, 1, 375);
    Label3 = label("Label3", tr("&Toll Saver Rings:"), 840);
    txtTollSaver = box("txtTollSaver", 840, 1, 375);
    // The remote code row sits below the buttons, so its box is wide enough for ten digits.
    Label4 = label("Label4", tr("Remote &Code:"), 1320);
    txtSecret = new QLineEdit(this);
    txtSecret->setObjectName(QStringLiteral("txtSecret"));
    txtSecret->setValidator(new CodeDigits(secretKept_, txtSecret));
    txtSecret->setEchoMode(QLineEdit::Password);
    placeTwips(txtSecret, 1920, 1320, 1815, 285);
    lblCodeStrength = new QLabel(this);
    lblCodeStrength->setObjectName(QStringLiteral("lblCodeStrength"));
    lblCodeStrength->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(lblCodeStrength, 1920, 1635, 1815, 255);
    Label1->setBuddy(txtLen);
    Label2->setBuddy(txtRTA);
    Label3->setBuddy(txtTollSaver);
    Label4->setBuddy(txtSecret);
}

// The list of telephone lines, at the bottom, named for screen readers.
void dlgSetup::addLineList() {
    cmbDevice = new QComboBox(this);
    cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    cmbDevice->setEditable(true);
    cmbDevice->setInsertPolicy(QComboBox::NoInsert);
    cmbDevice->setEditText(QStringLiteral("cmbDevice"));
    placeTwips(cmbDevice, 120, 2010, 3615, 315);
    // The list has no caption on the face; a screen reader finds its name through a label
    // that only it sees (on Linux a combo box is named by the label it is labelled by).
    auto* deviceCaption = new QLabel(tr("Telephone line"), this);
    deviceCaption->setObjectName(QStringLiteral("lblDeviceCaption"));
    deviceCaption->setBuddy(cmbDevice);
    deviceCaption->hide();
    cmbDevice->setAccessibleName(deviceCaption->text());
}

// OK and Cancel, at the right beside the first settings.
void dlgSetup::addButtons() {
    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    placeTwips(OKButton, 2520, 405, 1215, 375);
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    placeTwips(CancelButton, 2520, 885, 1215, 375);
}

// Tab goes from the buttons to the line and then down the settings; OK has the focus.
void dlgSetup::setKeyboardOrder() {
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, cmbDevice);
    setTabOrder(cmbDevice, txtLen);
    setTabOrder(txtLen, txtRTA);
    setTabOrder(txtRTA, txtTollSaver);
    setTabOrder(txtTollSaver, txtSecret);
    OKButton->setFocus();
}

// Each box to the setting it stands for and its check, and the buttons to what they do.
void dlgSetup::connectControls() {
    const auto settingBox = [](QLineEdit* edit, const Setting& s) {
        return Box{edit, settings::key(s), settings::defaultValue(s)};
    };
    boxes_[0] = settingBox(txtLen, settings::MaxMessage);
    boxes_[1] = settingBox(txtRTA, settings::NumRings);
    boxes_[2] = settingBox(txtTollSaver, settings::TollSaver);
    boxes_[3] = settingBox(txtSecret, settings::Secret);
    for (int i = 0; i < 3; ++i)
        connect(boxes_[i].edit, &QLineEdit::textChanged, this, [this, i] { Change(boxes_[i]); });
    connect(txtSecret, &QLineEdit::textChanged, this, [this] { secretChange(); });
    connect(txtSecret, &QLineEdit::inputRejected, this, [this] { secretRefused(); });

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    // Cancel, Esc and the close box all end in reject(): nothing is saved.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

dlgSetup::~dlgSetup() = default;

void dlgSetup::setExecHook(std::function<void(dlgSetup&)> hook) {
    execHook = std::move(hook);
}

int dlgSetup::showModal() {
    return execModal(*this, execHook);
}

void dlgSetup::Form_Load() {
    centreOver(*this, main_);
    // Put in as the owner's typing would be: each text passes the Change check of its box.
    for (const Box& b : boxes_) {
        if (b.edit == txtSecret)
            putStored(b);
        else
            putText(b.edit,
                    GetSetting(settings::application, settings::section, b.key, b.defaultValue));
    }
    strSavedCard = settings::stored(settings::Card);
    FillDeviceList();
    platform::desktop::setMousePointer(platform::desktop::vbDefault);
}

void dlgSetup::FillDeviceList() {
    const auto collection = main_.gobjTapi->Addresses();
    cmbDevice->clear();
    cmbDevice->setEditText(QString());
    const long n = collection->Count();
    for (long i = 1; i <= n; ++i) {
        const auto address = collection->Item(i);
        if (isExcludedProvider(address->ServiceProviderName())) continue;
        if ((address->MediaTypes() & TAPIMEDIATYPE_AUDIO) == 0) continue;
        const auto capabilities = address->QueryAddressCapabilities();
        if (!capabilities) throw platform::Error(tr("The line %1 offers no capabilities.").arg(i));
        // A line that cannot say whether it has terminals is simply not offered.
        try {
            if (capabilities->QueryTerminalSupport()) cmbDevice->addItem(address->AddressName());
        } catch (const platform::Error&) {
        }
    }
    if (cmbDevice->count() == 0) return;
    cmbDevice->setCurrentIndex(0);
    for (int i = 0; i < cmbDevice->count(); ++i) {
        if (cmbDevice->itemText(i) == strSavedCard) {
            cmbDevice->setCurrentIndex(i);
            break;
        }
    }
}

void dlgSetup::putStored(const Box& box) {
    assigning_ = true;
    if (box.edit == txtSecret) {
        secretKept_ = !settings::stored(settings::Secret).isEmpty();
        putText(txtSecret, secretKept_ ? keptText : QString());
        showCodeStrength();
    } else {
        putText(box.edit,
                GetSetting(settings::application, settings::section, box.key, box.defaultValue));
    }
    assigning_ = false;
}

void dlgSetup::Change(const Box& box) {
    // The stored value that a failed check puts back is not checked again: a stored text that
    // is itself no number stays, once, instead of beeping without end.
    if (assigning_ || IsNumeric(box.edit->text())) return;
    platform::desktop::Beep();
    putStored(box);
}

void dlgSetup::secretChange() {
    if (assigning_) return;
    if (secretKept_) {
        // The owner edits the masked stored code: what is left of it goes, what was typed stays.
        secretKept_ = false;
        QString typed = txtSecret->text();
        typed.remove(keptMark);
        assigning_ = true;
        putText(txtSecret, typed);
        assigning_ = false;
    }
    showCodeStrength();
}

void dlgSetup::secretRefused() {
    // A key that is no digit is refused as in the other boxes: a beep, and the stored value back.
    platform::desktop::Beep();
    putStored(boxes_[3]);
}

void dlgSetup::showCodeStrength() {
    // The length of a stored code is not known (only its hash is), so only a typed one is rated.
    const qsizetype n = secretKept_ ? 0 : txtSecret->text().size();
    lblCodeStrength->setText(n > 0 && n < 4 ? tr("Short: easy to guess") : QString());
}

namespace {

bool messageLengthAccepted(const QString& text) {
    try {
        return messageLengthInRange(CInt16(text));
    } catch (const ConversionError&) {
        return false;
    }
}

}  // namespace

void dlgSetup::OKButton_Click() {
    int16_t rings = 0;
    int16_t tollSaver = 0;
    std::optional<QString> secret;  // none: the store is to hold no code
    try {
        rings = CInt16(txtRTA->text());
        tollSaver = CInt16(txtTollSaver->text());
        if (secretKept_) {
            const QString stored = settings::stored(settings::Secret);
            // A code an earlier run stored in an earlier form is stored in the current one now;
            // a text that holds no code is kept as it is (switching on names it).
            secret = RemoteCode::inCurrentForm(stored).value_or(stored);
        } else if (!txtSecret->text().isEmpty()) {
            if (!RemoteCode::isDigitString(txtSecret->text())) {
                platform::desktop::MsgBox(
                    tr("The remote code is made of the digits 0 to 9 only, at most %1 of them.")
                        .arg(RemoteCode::maxDigits),
                    this);
                return;
            }
            secret = RemoteCode::protect(txtSecret->text());
        }
    } catch (const ConversionError&) {
        // Only a stored value can get here (typing one character that passed the check cannot),
        // so the message names the box and not the text, which may be the remote code.
        platform::desktop::MsgBox(
            tr("Rings To Answer and Toll Saver Rings must be whole numbers from "
               "-32768 to 32767."),
            this);
        return;
    }
    if (!messageLengthAccepted(txtLen->text())) {
        platform::desktop::MsgBox(tr("Max. Message Length must be a whole number of "
                                     "seconds %1.")
                                      .arg(messageLengthRange()),
                                  this);
        return;
    }
    if (tollSaver > rings) {
        platform::desktop::MsgBox(tr("Toll Saver Rings > Rings To Answer"), this);
        return;
    }
    settings::write(settings::MaxMessage, txtLen->text());
    settings::write(settings::NumRings, txtRTA->text());
    settings::write(settings::TollSaver, txtTollSaver->text());
    if (secret)
        settings::write(settings::Secret, *secret);
    else
        settings::remove(settings::Secret);
    settings::write(settings::Card, cmbDevice->currentText());
    // A new code (or none) starts with no failed tries and no lockout.
    if (!secretKept_) main_.ResetRemoteTries();
    accept();
}

}  // namespace kestrin
