#include "app/frmMain.h"

namespace kestrin {

void frmMain::tmrUpdate_Timer() {}
void frmMain::AM_Start() {}
void frmMain::AnswerCall() {}
void frmMain::HangUp() { ResetCallState(); }
void frmMain::ClearCallerInfo() {
    lblTime->clear();
    lblName->clear();
    lblNumber->clear();
}

}  // namespace kestrin
