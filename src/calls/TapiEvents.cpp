#include "app/frmMain.h"

namespace kestrin {

void frmMain::Event(platform::telephony::TAPI_EVENT tapiEvent,
                    std::shared_ptr<platform::telephony::ITTapiEventObject> event) {
    gobjTapiWithEvents_Event(tapiEvent, std::move(event));
}

void frmMain::gobjTapiWithEvents_Event(platform::telephony::TAPI_EVENT,
                                       std::shared_ptr<platform::telephony::ITTapiEventObject>) {}

void frmMain::ShowCallerInfo(const std::shared_ptr<platform::telephony::ITCallInfo>&) {}

}  // namespace kestrin
