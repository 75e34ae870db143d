#include "app/frmMain.h"

namespace kestrin {

void frmMain::cmdSetup_Click() {}
void frmMain::cmdGreeting_Click() {}

}  // namespace kestrin
