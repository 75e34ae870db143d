/*
 * Finds the wave device that belongs to a telephone line by asking TAPI. GetWaveDeviceId opens a
 * session for one query, opens the line, reads its id record and shuts the session down, so
 * nothing is kept between calls. A failed start, a line that does not open and a record without an
 * id each show a message box; a refused lineGetID just returns -1.
 */
#include "audio/basLine.h"

#include <QCoreApplication>

#include "platform/desktop/Desktop.h"
#include "platform/telephony/LegacyLine.h"

namespace kestrin::basLine {

using namespace platform::telephony;

namespace {

constexpr uint32_t requestedVersion = 0x00020001;
// The fixed part of the record and room for the id behind it.
constexpr uint32_t deviceIdRecordSize = 35;

void LineCallback(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}

struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::basLine)
};

}  // namespace

int32_t GetWaveDeviceId(int16_t intAddress, const QString& strClass) {
    int32_t result = -1;
    HLINEAPP lineApp = 0;
    uint32_t numDevs = 0;
    uint32_t apiVersion = requestedVersion;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = 35;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    if (lineInitializeEx(&lineApp, 0, LineCallback, "", &numDevs, &apiVersion, &params) != 0) {
        platform::desktop::MsgBox(Text::tr("Can not init TAPI 2.1"));
        return -1;
    }
    HLINE line = 0;
    // TAPI numbers its devices from 0, so address 1 opens device 0.
    if (lineOpen(lineApp, static_cast<uint32_t>(intAddress - 1), &line, apiVersion, 0, 0,
                 LINECALLPRIVILEGE_MONITOR, LINEMEDIAMODE_AUTOMATEDVOICE, nullptr) != 0) {
        platform::desktop::MsgBox(Text::tr("Can not open legacy line %1").arg(intAddress));
    } else {
        alignas(VARSTRING) unsigned char record[deviceIdRecordSize] = {};
        auto* deviceId = reinterpret_cast<VARSTRING*>(record);
        deviceId->dwTotalSize = deviceIdRecordSize;
        const QByteArray deviceClass = strClass.toLatin1();
        if (lineGetID(line, 0, 0, LINECALLSELECT_LINE, deviceId, deviceClass.constData()) == 0) {
            // The call can succeed without delivering an id; a zero offset shows that, and result
            // stays -1.
            if (deviceId->dwStringOffset == 0)
                platform::desktop::MsgBox(Text::tr("Can not get device id for %1").arg(strClass));
            else
                // Only the low byte: the sound devices carry it in their module names.
                result = record[sizeof(VARSTRING)];
        }
    }
    // Runs whether or not the line opened, to pair with the successful initialisation.
    lineShutdown(lineApp);
    return result;
}

}  // namespace kestrin::basLine
