/*
 * Gives callers plain number handles for the telephony service's addresses. lineInitializeEx
 * acquires the service and records an application, lineOpen stores an address under that
 * application, lineGetID finds the address again by line handle, and lineShutdown drops it all.
 * Errors thrown by the service or an address on the way in become return codes. The tables are
 * shared by all callers and have no lock, so calls must not overlap.
 */
#include "platform/telephony/LegacyLine.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/Error.h"
#include "platform/telephony/TelephonyService.h"

namespace platform::telephony {

namespace {

// A legacy line application keeps the providers running like a telephony object does, but
// receives no events.
class NullSink : public EventSink {
  public:
    void raise(TAPI_EVENT, std::shared_ptr<ITTapiEventObject>,
               std::shared_ptr<ITAddress>) override {}
};

// Kept on the heap so that the sink given to the service stays at one address when the application
// moves into the table.
struct LineApp {
    NullSink sink;
    std::map<HLINE, std::shared_ptr<ITAddress>> lines;
};

// Not owned. The same service must stay set until every application has shut down, since
// lineShutdown releases the sink through it.
TelephonyService* service = nullptr;
bool initFailure = false;
std::map<HLINEAPP, std::unique_ptr<LineApp>> apps;
// One counter serves applications and lines, so the two kinds of handle never share a value; it
// starts at 1, so 0 is not handed out.
uintptr_t nextHandle = 1;

constexpr uint32_t highestVersion = 0x00020002;

LineApp* findApp(HLINEAPP h) {
    auto it = apps.find(h);
    return it == apps.end() ? nullptr : it->second.get();
}

std::shared_ptr<ITAddress> findLine(HLINE h) {
    for (auto& [handle, app] : apps) {
        auto it = app->lines.find(h);
        if (it != app->lines.end()) return it->second;
    }
    return nullptr;
}

}  // namespace

void setLegacyLineService(TelephonyService* s) {
    service = s;
}
void setLegacyInitFailure(bool fail) {
    initFailure = fail;
}

int32_t lineInitializeEx(HLINEAPP* lineApp, uintptr_t, LineCallbackFn, const char*,
                         uint32_t* numDevs, uint32_t* apiVersion, LINEINITIALIZEEXPARAMS*) {
    // The device count is optional, but the other two results must have somewhere to go.
    if (!service || initFailure || !lineApp || !apiVersion) return LINEERR_OPERATIONFAILED;
    auto app = std::make_unique<LineApp>();
    try {
        // Done before a handle is taken, so a failure leaves no entry in the table.
        service->acquire(app->sink);
    } catch (const Error&) {
        return LINEERR_OPERATIONFAILED;
    }
    if (numDevs) *numDevs = static_cast<uint32_t>(service->addresses().size());
    *apiVersion = highestVersion;
    *lineApp = nextHandle++;
    apps[*lineApp] = std::move(app);
    return 0;
}

int32_t lineOpen(HLINEAPP lineApp, uint32_t deviceId, HLINE* line, uint32_t, uint32_t, uintptr_t,
                 uint32_t, uint32_t, const void*) {
    LineApp* app = findApp(lineApp);
    if (!app) return LINEERR_INVALAPPHANDLE;
    auto all = service->addresses();
    // Ids count from 0: with three addresses, 0 to 2 are valid. The check and the lookups below
    // use the same list.
    if (deviceId >= all.size()) return LINEERR_BADDEVICEID;
    try {
        // Opened first, so on failure *line is left as it was and no handle exists.
        all[deviceId]->openLegacyLine();
    } catch (const Error&) {
        return LINEERR_OPERATIONFAILED;
    }
    *line = nextHandle++;
    app->lines[*line] = all[deviceId];
    return 0;
}

int32_t lineGetID(HLINE line, uint32_t, uintptr_t, uint32_t select, VARSTRING* out,
                  const char* deviceClass) {
    auto address = findLine(line);
    if (!address) return LINEERR_INVALLINEHANDLE;
    if (select != LINECALLSELECT_LINE || !out || out->dwTotalSize < sizeof(VARSTRING))
        return LINEERR_STRUCTURETOOSMALL;
    uint32_t id = 0;
    try {
        id = address->waveDeviceId(QString::fromLatin1(deviceClass ? deviceClass : ""));
    } catch (const Error&) {
        return LINEERR_NODEVICE;
    }
    // 24 bytes of fixed part and 4 of id make 28. A block of 24 to 27 bytes gets a result of 0
    // with dwStringSize 0, so callers must look at the sizes and not only at the return code.
    const uint32_t needed = sizeof(VARSTRING) + sizeof(id);
    out->dwNeededSize = needed;
    out->dwStringFormat = STRINGFORMAT_BINARY;
    if (out->dwTotalSize < needed) {
        // As the legacy interface does: success, but no string delivered.
        out->dwUsedSize = sizeof(VARSTRING);
        out->dwStringSize = 0;
        out->dwStringOffset = 0;
        return 0;
    }
    out->dwUsedSize = needed;
    out->dwStringSize = sizeof(id);
    out->dwStringOffset = sizeof(VARSTRING);
    std::memcpy(reinterpret_cast<unsigned char*>(out) + sizeof(VARSTRING), &id, sizeof(id));
    return 0;
}

int32_t lineShutdown(HLINEAPP lineApp) {
    auto it = apps.find(lineApp);
    if (it == apps.end()) return LINEERR_INVALAPPHANDLE;
    // The sink lives inside the application, so it has to be released before the erase destroys
    // it. The erase also ends the application's line handles.
    service->release(it->second->sink);
    apps.erase(it);
    return 0;
}

}  // namespace platform::telephony
