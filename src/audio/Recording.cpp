#include "app/frmMain.h"

namespace kestrin {

void frmMain::RecordFile() {}
void frmMain::StopRecording() {}
void frmMain::SetEvents() {}
void frmMain::DXCallback(int32_t) {}

}  // namespace kestrin
