/*
 * Builds one text box per entry of a key table and puts the contents through the lines.ini reader,
 * a single value as it is typed and the whole line on Save and Test. A test takes the parsed line,
 * gives it a port of its own, reads the password from the keyring when its box is empty, and
 * starts a trial registration. A timer polls that trial until it has a verdict or the deadline
 * passes. Ending a test stops the timer and hands the trial back to the provider; this also
 * happens before a new test and on destruction, so one trial runs at most.
 */
#include "lines/ProviderForm.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/desktop/Keyring.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipProviderImpl.h"

namespace kestrin::lines {

namespace sip = platform::telephony::sip;

namespace {

// One row of the form. The texts are only marked for translation in the table; the constructor
// passes them through tr(), so they appear in the language set by then.
struct Key {
    const char* key;
    const char* label;
    const char* explanation;
    bool advanced;
};

// The keys the form offers, in the order it shows them.
const Key kKeys[] = {
    {"name", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "&Name:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "The line's name, as Setup lists it."),
     false},
    {"registrar", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "&Provider:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Your provider's domain or registrar, e.g. sip.example.com."),
     false},
    {"user", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "&User name:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Your user name at the provider, often your number."),
     false},
    {"password", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Pass&word:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "The password the provider gave you."),
     false},
    {"auth_user", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Sign-in name:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "The name to sign in with, when it differs from the user name."),
     true},
    {"outbound_proxy", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Outbound proxy:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "A proxy every request goes through, e.g. sip:proxy.example.com:5060."),
     true},
    {"transport", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Transport:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "udp, tcp or tls (default: udp, or what the provider's address asks for)."),
     true},
    {"srtp", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Encrypted audio:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "off, offer or require: encrypt a call's audio never, when the caller "
                       "offers it, or always (default off); use it over tls."),
     true},
    {"listen", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Listen on:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "The local address and port for SIP, e.g. 0.0.0.0:5070."),
     true},
    {"expires", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Registration lasts:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Seconds, at least 60 (default 3600)."),
     true},
    {"keepalive", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Keep-alive:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Seconds between keep-alives that keep a router passing calls (default "
                       "25; 0 = off)."),
     true},
    {"rtp_ports", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Audio ports:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Local UDP ports for the audio, e.g. 10000-20000."),
     true},
    {"accept_direct", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Calls from anyone:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "yes: take calls from anyone, not only through the provider (default no)."),
     true},
    {"registration_timeout",
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Registration wait:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Seconds to wait for the provider's answer (default 5)."),
     true},
    {"retry_interval", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Try again after:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Seconds before a failed registration is tried again, first and "
                       "longest (default 30-600)."),
     true},
    {"media_timeout", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Silent caller:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm",
                       "Seconds without any sound from a caller before the call ends (default "
                       "60)."),
     true},
    {"ring_interval", QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Ring every:"),
     QT_TRANSLATE_NOOP("kestrin::lines::ProviderForm", "Seconds between rings (default 6)."), true},
};

// What the box holds as the reader would read it.
QString valueOf(const QString& key, const QString& text) {
    // Every value is trimmed, the password included, so blanks pasted around it are dropped. Only
    // the registrar is rewritten further.
    const QString v = text.trimmed();
    return key == QLatin1String("registrar") ? registrarAddress(v) : v;
}

// A UDP port nobody listens on now, for a trial line beside the running ones.
uint16_t freePort() {
    // The zeroed address means any interface and port 0, which lets the kernel pick a free port;
    // getsockname then tells which one. If a step fails, the result stays 0.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t size = sizeof a;
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    // The socket only served to find the number and must be closed, or it would itself hold the
    // port the trial is to bind.
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace

// An empty value stays empty, so line() can still report the provider as missing. The colon is
// part of the test: "sip.example.com" does not match "sip:" and becomes "sip:sip.example.com",
// while "SIPS:host" is left as typed.
QString registrarAddress(const QString& typed) {
    if (typed.isEmpty() || typed.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ||
        typed.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        return typed;
    return QStringLiteral("sip:") + typed;
}

ProviderForm::ProviderForm(sip::SipProvider* provider, QWidget* parent)
    : QDialog(parent), provider_(provider), poll_(new QTimer(this)) {
    setWindowTitle(tr("SIP provider"));
    auto* top = new QVBoxLayout(this);
    auto* basic = new QFormLayout;
    advanced = new QWidget(this);
    auto* more = new QFormLayout(advanced);
    chkAdvanced = new QCheckBox(tr("&Advanced"), this);
    for (const Key& k : kKeys) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(k.key));
        auto* fault = new QLabel(this);
        fault->setWordWrap(true);
        fault->setStyleSheet(QStringLiteral("color: #b00000"));
        fault->hide();
        auto* explanation = new QLabel(tr(k.explanation), this);
        explanation->setWordWrap(true);
        auto* box = new QVBoxLayout;
        box->addWidget(edit);
        box->addWidget(explanation);
        box->addWidget(fault);
        auto* label = new QLabel(tr(k.label), this);
        // The row's field is a layout, for which the form layout sets no buddy itself; without
        // this the label's & shortcut would not reach the box.
        label->setBuddy(edit);
        (k.advanced ? more : basic)->addRow(label, box);
        if (QLatin1String(k.key) == QLatin1String("password"))
            edit->setEchoMode(QLineEdit::Password);
        fields_.push_back({QLatin1String(k.key), edit, fault});
    }
    // Connected in a second loop because the lambdas hold references into fields_: a push_back
    // after this point could move the elements and leave those references dangling.
    for (Field& f : fields_)
        connect(f.edit, &QLineEdit::textChanged, this, [this, &f] { check(f); });
    chkKeyring = new QCheckBox(tr("Keep the password in the desktop's &keyring"), this);
    // The default for a new line; load() replaces it with what an existing line says.
    chkKeyring->setChecked(true);
    lblPassword = new QLabel(this);
    lblPassword->setWordWrap(true);
    lblPassword->hide();
    basic->addRow(QString(), chkKeyring);
    basic->addRow(QString(), lblPassword);
    top->addLayout(basic);
    top->addWidget(chkAdvanced);
    top->addWidget(advanced);
    advanced->hide();
    connect(chkAdvanced, &QCheckBox::toggled, advanced, &QWidget::setVisible);
    lblFaults = new QLabel(this);
    lblFaults->setWordWrap(true);
    top->addWidget(lblFaults);
    lblTest = new QLabel(this);
    lblTest->setWordWrap(true);
    top->addWidget(lblTest);
    auto* buttons = new QDialogButtonBox(this);
    cmdTest = buttons->addButton(tr("&Test"), QDialogButtonBox::ActionRole);
    cmdSave = buttons->addButton(tr("&Save"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    top->addWidget(buttons);
    connect(cmdTest, &QPushButton::clicked, this, &ProviderForm::test);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        // Parses the whole form again on Save, since the checks made while typing look at one
        // value at a time and accept an empty provider. With any problem the dialog stays open;
        // accept() only closes it and writes nothing.
        const auto file = line();
        if (!file.problems.isEmpty()) {
            lblFaults->setText(file.problems.join(QLatin1Char('\n')));
            return;
        }
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, &ProviderForm::pollTest);
    // startTrial() uses provider_ without a null check and relies on this button being disabled
    // when there is none.
    cmdTest->setEnabled(provider_ != nullptr);
}

ProviderForm::~ProviderForm() {
    // Runs while the timer and the trial still exist. A running trial is handed back here, so the
    // provider must outlive the form.
    endTest();
}

// The pointer stays good for the form's life, as fields_ no longer grows after construction. A key
// without a box, such as "keyring", gives nullptr.
ProviderForm::Field* ProviderForm::field(const QString& key) {
    for (Field& f : fields_)
        if (f.key == key) return &f;
    return nullptr;
}

void ProviderForm::load(const std::vector<std::pair<QString, QString>>& keys,
                        const QString& group) {
    bool inKeyring = false, inFile = false;
    for (const auto& [key, value] : keys) {
        // Keys the form has no box for are skipped. Setting a text that differs from the box's
        // also runs check(), so faults in a stored line show at once.
        if (Field* f = field(key)) f->edit->setText(value);
        if (key == QLatin1String("keyring")) inKeyring = value.toLower() == QLatin1String("yes");
        if (key == QLatin1String("password")) inFile = !value.isEmpty();
    }
    // A line without a keyring key unticks the box, overriding the constructor's default.
    chkKeyring->setChecked(inKeyring);
    keyringKey_ = inKeyring ? platform::desktop::keyring::lineKey(group) : QString();
    if (inKeyring) {
        // A placeholder is not text: the box still reads as empty, which is how test() knows to
        // ask the keyring.
        field(QStringLiteral("password"))->edit->setPlaceholderText(tr("kept in the keyring"));
        lblPassword->setText(tr("The password is in the keyring; type one here to change it."));
    } else if (inFile) {
        lblPassword->setText(
            tr("The password is in lines.ini. Tick the box to move it to the keyring."));
    }
    lblPassword->setVisible(inKeyring || inFile);
}

bool ProviderForm::keepInKeyring() const {
    return chkKeyring->isChecked();
}

// Returns the values trimmed and with the registrar's scheme added, in the table's order. The
// keyring tick is not among them; keepInKeyring() gives it.
std::vector<std::pair<QString, QString>> ProviderForm::keys() const {
    std::vector<std::pair<QString, QString>> out;
    for (const Field& f : fields_) out.emplace_back(f.key, valueOf(f.key, f.edit->text()));
    return out;
}

sip::LinesFile ProviderForm::line() const {
    // The reader itself reads the form, so that the form and the file can never disagree.
    QString text = QStringLiteral("[form]\n");
    // Empty boxes are left out so that the reader applies its defaults instead of judging an empty
    // value.
    for (const auto& [key, value] : keys())
        if (!value.isEmpty()) text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    auto file = sip::parseLines(text);
    // The size is tested first because the reader may yield no line to index.
    if (file.lines.size() == 1 && file.lines[0].registrar.isEmpty())
        file.problems << tr("the provider is missing");
    // The reader counts the rows of the text above: the box's name says more.
    for (QString& p : file.problems) p.replace(QRegularExpression("^line \\d+, "), QString());
    return file;
}

void ProviderForm::check(Field& f) {
    const QString value = valueOf(f.key, f.edit->text());
    // Empty counts as no fault, since it stands for the default; a missing provider is reported by
    // line() instead.
    const auto fault = value.isEmpty() ? std::nullopt : sip::checkLineKey(f.key, value);
    f.fault->setText(fault.value_or(QString()));
    f.fault->setVisible(fault.has_value());
    // The summary from an earlier Save no longer matches the boxes once one of them changes.
    lblFaults->clear();
}

void ProviderForm::test() {
    endTest();
    // Makes the answer of a keyring read still under way stale, even if this test stops at the
    // faults below.
    ++tests_;
    auto file = line();
    if (!file.problems.isEmpty()) {
        lblTest->setText(file.problems.join(QLatin1Char('\n')));
        emit tested();
        return;
    }
    sip::LineConfig config = file.lines[0];
    // Beside the line itself, which may be listening on the port the form names.
    config.listenPort = freePort();
    // Both retry bounds become one day, 86,400,000 ms, which still fits a 32-bit int. The trial
    // thus makes no second attempt before its deadline.
    config.retryMinMs = config.retryMaxMs = 86400 * 1000;
    // An empty box leaves the password in the keyring as it is: the one to test is there.
    if (config.password.isEmpty() && !keyringKey_.isEmpty()) {
        lblTest->setText(tr("Reading the password from the keyring…"));
        // The answer comes through a callback, so the configuration and the test's number are
        // captured by value; test() returns meanwhile and the trial starts from the callback.
        platform::desktop::keyring::read(
            keyringKey_, this,
            [this, config, test = tests_](platform::desktop::keyring::Answer answer) mutable {
                if (test != tests_) return;
                // Three outcomes: a password starts the trial, an empty one is reported as such,
                // and no secret at all shows the keyring's own problem text.
                if (answer.secret && !answer.secret->isEmpty()) {
                    config.password = *answer.secret;
                    return startTrial(std::move(config));
                }
                lblTest->setText(tr("not tested: %1")
                                     .arg(answer.secret ? tr("the keyring holds an empty password")
                                                        : answer.problem));
                emit tested();
            });
        return;
    }
    startTrial(std::move(config));
}

void ProviderForm::startTrial(sip::LineConfig config) {
    lblTest->setText(tr("Registering with %1…").arg(config.registrar));
    // One second beyond the registration's own timeout, so a verdict that arrives right at the
    // limit is still shown: 5000 ms gives a deadline 6000 ms away.
    deadline_ = QDateTime::currentMSecsSinceEpoch() + config.registrationTimeoutMs + 1000;
    trial_ = provider_->startTrial(config);
    poll_->start();
    // Looks once without waiting for the first 50 ms tick. If the verdict is already there,
    // tested() is emitted before this call returns.
    pollTest();
}

void ProviderForm::pollTest() {
    if (!trial_) return;
    // No value means still undecided, an empty string means registered, and any other text is the
    // reason for failure.
    const auto verdict = trial_->registrationVerdict();
    if (!verdict && QDateTime::currentMSecsSinceEpoch() < deadline_) return;
    if (!verdict)
        lblTest->setText(tr("not registered: no answer within %1 s")
                             .arg(trial_->config().registrationTimeoutMs / 1000.0));
    else if (verdict->isEmpty())
        lblTest->setText(tr("registered"));
    else
        lblTest->setText(tr("not registered: %1").arg(*verdict));
    // Comes after the texts, which read the trial's configuration, and before the signal, so a
    // slot connected to tested() finds the test over.
    endTest();
    emit tested();
}

// Can be called with no test running. The trial goes back to the provider before this form drops
// its own reference.
void ProviderForm::endTest() {
    poll_->stop();
    if (trial_ && provider_) provider_->endTrial(trial_);
    trial_.reset();
}

}  // namespace kestrin::lines
