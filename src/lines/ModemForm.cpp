/*
 * Asks for the name and device of a voice modem line and can test the device before saving. load()
 * fills the fields and keys() gives them back trimmed; Save accepts the dialog only when the modem
 * reader finds no problem in them. probe() questions the modem on a worker thread and brings the
 * answer back to the GUI thread, so the form stays usable meanwhile.
 */
#include "lines/ModemForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/telephony/modem/ModemConfig.h"
#include "platform/telephony/modem/ModemProbe.h"

namespace kestrin::lines {

namespace modem = platform::telephony::modem;

ModemForm::ModemForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Voice modem"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtName = new QLineEdit(this);
    cmbDevice = new QComboBox(this);
    // Editable, so a device missing from the list can be typed in.
    cmbDevice->setEditable(true);
    cmbDevice->addItems(modem::modemDevices());
    form->addRow(tr("&Name:"), txtName);
    form->addRow(tr("&Device:"), cmbDevice);
    top->addLayout(form);
    lblProbe = new QLabel(this);
    lblProbe->setWordWrap(true);
    top->addWidget(lblProbe);
    lblFaults = new QLabel(this);
    lblFaults->setWordWrap(true);
    top->addWidget(lblFaults);
    auto* buttons = new QDialogButtonBox(this);
    cmdProbe = buttons->addButton(tr("&Probe"), QDialogButtonBox::ActionRole);
    cmdSave = buttons->addButton(tr("&Save"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    top->addWidget(buttons);
    connect(cmdProbe, &QPushButton::clicked, this, &ModemForm::probe);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        // The modem provider's own reader checks what the form would write.
        QString text = QStringLiteral("[form]\n");
        for (const auto& [key, value] : keys())
            if (!value.isEmpty()) text += key + QLatin1Char('=') + value + QLatin1Char('\n');
        const auto file = modem::parseModemLines(text);
        QStringList faults = file.problems;
        // An empty device is left out of the text above, so it shows up here as a reader result
        // without lines.
        if (file.lines.empty()) faults << tr("no device chosen");
        if (txtName->text().trimmed().isEmpty()) faults << tr("the name is empty");
        if (!faults.isEmpty()) {
            lblFaults->setText(faults.join(QLatin1Char('\n')));
            return;
        }
        accept();
    });
}

ModemForm::~ModemForm() = default;

void ModemForm::load(const std::vector<std::pair<QString, QString>>& keys) {
    for (const auto& [key, value] : keys) {
        if (key == QLatin1String("name")) txtName->setText(value);
        if (key == QLatin1String("modem")) cmbDevice->setEditText(value);
    }
}

// The name must stay first: LinesWindow::EditModem takes the first value as the name when it makes
// a new line's title.
std::vector<std::pair<QString, QString>> ModemForm::keys() const {
    return {{QStringLiteral("name"), txtName->text().trimmed()},
            {QStringLiteral("modem"), cmbDevice->currentText().trimmed()}};
}

void ModemForm::probe() {
    if (probing_) return;
    probing_ = true;
    cmdProbe->setEnabled(false);
    const QString device = cmbDevice->currentText().trimmed();
    lblProbe->setText(tr("Asking the modem at %1…").arg(device));
    // The form may be closed and destroyed while the modem is still being asked. The pointer then
    // turns null and the answer is dropped.
    QPointer<ModemForm> self(this);
    QThread* worker = QThread::create([self, device] {
        const modem::ModemReport r = modem::probeModem(device);
        // Posting to qApp runs this part on the GUI thread, where widgets may be touched and where
        // the null check cannot race with the form's destruction.
        QMetaObject::invokeMethod(qApp, [self, r] {
            if (!self) return;
            self->probing_ = false;
            self->cmdProbe->setEnabled(true);
            if (!r.usable()) {
                self->lblProbe->setText(tr("A line cannot use it: %1.").arg(r.problem));
            } else {
                self->lblProbe->setText(tr("%1: voice mode, %2; compressions: %3. A line uses %4.")
                                            .arg(r.model.isEmpty() ? tr("a modem") : r.model,
                                                 r.callerId ? tr("caller ID") : tr("no caller ID"),
                                                 r.compressions.join(QStringLiteral("; ")),
                                                 r.compression));
            }
            emit self->probed();
        });
    });
    // The thread has no parent, so it deletes itself once it has finished, whether or not the form
    // still exists.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

}  // namespace kestrin::lines
