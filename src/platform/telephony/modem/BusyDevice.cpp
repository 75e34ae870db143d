/*
 * Words the reason why a modem could not be opened. busyReason() goes by the process list alone:
 * if a ModemManager process runs, the text names it, else it speaks of another program.
 */
#include "platform/telephony/modem/BusyDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::BusyDevice)
};

bool modemManagerRuns(const QString& proc) {
    const QDir dir(proc);
    for (const QString& pid : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Processes are the folders with numeric names; /proc has others, such as sys.
        if (pid.isEmpty() || !pid[0].isDigit()) continue;
        QFile comm(dir.filePath(pid + QStringLiteral("/comm")));
        // The kernel ends the name with a line feed, hence the trimming. A process that has ended
        // since the listing cannot be opened and is passed over.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ModemManager")
            return true;
    }
    return false;
}
}  // namespace

QString busyReason(const QString& device, const QString& proc) {
    if (modemManagerRuns(proc))
        return Text::tr(
                   "The modem at %1 is held by ModemManager: keep ModemManager away from "
                   "it with a udev rule setting ID_MM_DEVICE_IGNORE (see the README), then "
                   "plug the modem in again.")
            .arg(device);
    return Text::tr("The modem at %1 is in use by another program.").arg(device);
}

}  // namespace platform::telephony::modem
