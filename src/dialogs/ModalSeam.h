#pragma once

#include <QDialog>
#include <functional>

namespace kestrin {

// Shows a dialog modally. In the program that is exec(); a test sets a hook instead, which gets
// the shown dialog to drive with clicks and keys, and whatever it leaves open is cancelled.
template <class Dialog>
int execModal(Dialog& dialog, const std::function<void(Dialog&)>& hook) {
    if (!hook) return dialog.exec();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    hook(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

}  // namespace kestrin
