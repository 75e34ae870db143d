#include "app/frmMain.h"
#include "dialogs/dlgGreet.h"
#include "dialogs/dlgSetup.h"
#include "platform/desktop/Desktop.h"

namespace kestrin {

using platform::desktop::setMousePointer;

void frmMain::cmdSetup_Click() {
    // The hourglass lasts while the dialog examines the lines; its Load ends it.
    setMousePointer(platform::desktop::vbHourglass);
    try {
        if (!gobjTapi) InitTapi();
        dlgSetup dialog(*this);
        dialog.Form_Load();
        dialog.showModal();
    } catch (const std::exception&) {
        // No telephony object or no readable lines: the button does nothing, and says nothing.
    }
    setMousePointer(platform::desktop::vbDefault);
}

void frmMain::cmdGreeting_Click() {
    dlgGreet dialog(*this);
    dialog.Form_Load();
    greetDialog = &dialog;
    dialog.showModal();
    greetDialog = nullptr;
}

}  // namespace kestrin
