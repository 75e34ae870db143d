#pragma once

class QWidget;

namespace kestrin {

// Says on the debug channel of the category "kestrin.startup" (off unless
// QT_LOGGING_RULES="kestrin.startup.debug=true") "<what> painted" when `widget` is first painted,
// so that the time from start to a window on the screen can be measured from outside the
// program.
void logFirstPaint(QWidget& widget, const char* what);

}  // namespace kestrin
