/*
 * Reports a widget's first paint through an event filter that removes itself after one message;
 * with debug output off, none is installed.
 */
#include "app/FirstPaint.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

namespace kestrin {

namespace {

Q_LOGGING_CATEGORY(lcStartup, "kestrin.startup", QtInfoMsg)

class FirstPaint : public QObject {
  public:
    // Only the pointer is kept, so the text must live until that paint, as a string literal does.
    FirstPaint(QObject* parent, const char* what) : QObject(parent), what_(what) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            qCDebug(lcStartup, "%s painted", what_);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

  private:
    const char* what_;
};

}  // namespace

void logFirstPaint(QWidget& widget, const char* what) {
    if (!lcStartup().isDebugEnabled()) return;
    widget.installEventFilter(new FirstPaint(&widget, what));
}

}  // namespace kestrin
