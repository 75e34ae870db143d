#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin::lines {

// Adds or edits a landline through a voice modem: its name and its device, chosen from those
// present, and probed on request (what the modem is, its voice mode, caller ID and
// compressions, or why a line cannot use it). GUI thread; the probe runs on a thread of its
// own.
class ModemForm : public QDialog {
    Q_OBJECT
  public:
    explicit ModemForm(QWidget* parent = nullptr);
    ~ModemForm() override;

    void load(const std::vector<std::pair<QString, QString>>& keys);
    // name= and modem=, as the form holds them.
    std::vector<std::pair<QString, QString>> keys() const;

    QLineEdit* txtName;
    QComboBox* cmbDevice;
    QPushButton* cmdProbe;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QLabel* lblProbe;  // what the probe found
    QLabel* lblFaults;

    // The probe's outcome arrived (lblProbe holds it).
    Q_SIGNAL void probed();

  private:
    void probe();

    bool probing_ = false;
};

}  // namespace kestrin::lines
