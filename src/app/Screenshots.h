#pragma once

#include <QString>

namespace kestrin {

class frmMain;

// Saves pictures of the windows into `folder` (main.png, setup.png, greeting.png,
// messages.png, lines.png): the main window as it stands, then the Setup and the Record
// Greeting dialogs, each opened with its button as the user would and closed again, then the
// Messages window and the Lines window.
// Then closes the main window, which ends the program (with status 1 when a picture could not
// be made).
void takeScreenshots(frmMain& window, const QString& folder);

}  // namespace kestrin
