#include "app/frmMain.h"

namespace kestrin {

void frmMain::cmdPlay_Click() {}
void frmMain::cmdRepeat_Click() {}
void frmMain::cmdStop_Click() {}
void frmMain::EndOfMessage() {}

}  // namespace kestrin
