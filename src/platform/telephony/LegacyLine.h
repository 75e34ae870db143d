#pragma once

#include <cstdint>

// The legacy line functions over the same providers as the telephony object: the one thing the
// machine asks of them is the wave device id of a line's audio. Line device n - 1 is item n of
// the telephony object's address collection. Return codes are 0 on success, negative on failure.
namespace platform::telephony {

class TelephonyService;

using HLINEAPP = uintptr_t;
using HLINE = uintptr_t;
using LineCallbackFn = void (*)(uint32_t device, uint32_t message, uintptr_t instance,
                                uintptr_t param1, uintptr_t param2, uintptr_t param3);

constexpr int32_t LINEERR_OPERATIONFAILED = -0x3C;
constexpr int32_t LINEERR_BADDEVICEID = -0x02;
constexpr int32_t LINEERR_INVALLINEHANDLE = -0x2B;
constexpr int32_t LINEERR_INVALAPPHANDLE = -0x15;
constexpr int32_t LINEERR_NODEVICE = -0x35;
constexpr int32_t LINEERR_STRUCTURETOOSMALL = -0x4D;

constexpr uint32_t LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 1;
constexpr uint32_t LINECALLPRIVILEGE_MONITOR = 2;
constexpr uint32_t LINEMEDIAMODE_AUTOMATEDVOICE = 8;
constexpr uint32_t LINECALLSELECT_LINE = 1;
constexpr uint32_t STRINGFORMAT_BINARY = 4;

struct LINEINITIALIZEEXPARAMS {
    uint32_t dwTotalSize;
    uint32_t dwNeededSize;
    uint32_t dwUsedSize;
    uint32_t dwOptions;
    uintptr_t hEvent;
    uint32_t dwCompletionKey;
};

// The fixed part of a variable-length string record (24 bytes); the data follows it in the same
// block of dwTotalSize bytes.
struct VARSTRING {
    uint32_t dwTotalSize;
    uint32_t dwNeededSize;
    uint32_t dwUsedSize;
    uint32_t dwStringFormat;
    uint32_t dwStringSize;
    uint32_t dwStringOffset;
};
static_assert(sizeof(VARSTRING) == 24);

// Which service the functions work on (the program's one; tests set their own).
void setLegacyLineService(TelephonyService* service);
// Makes the next initialisations fail, for tests.
void setLegacyInitFailure(bool fail);

int32_t lineInitializeEx(HLINEAPP* lineApp, uintptr_t instance, LineCallbackFn callback,
                         const char* friendlyAppName, uint32_t* numDevs, uint32_t* apiVersion,
                         LINEINITIALIZEEXPARAMS* params);
int32_t lineOpen(HLINEAPP lineApp, uint32_t deviceId, HLINE* line, uint32_t apiVersion,
                 uint32_t extVersion, uintptr_t callbackInstance, uint32_t privileges,
                 uint32_t mediaModes, const void* callParams);
// `deviceId` points to a block of deviceId->dwTotalSize bytes.
int32_t lineGetID(HLINE line, uint32_t addressId, uintptr_t call, uint32_t select,
                  VARSTRING* deviceId, const char* deviceClass);
int32_t lineShutdown(HLINEAPP lineApp);

}  // namespace platform::telephony
