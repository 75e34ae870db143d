#include "app/FirstPaint.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

namespace kestrin {

namespace {

Q_LOGGING_CATEGORY(lcStartup, "kestrin.startup", QtInfoMsg)

class FirstPaint : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            qCDebug(lcStartup, "main window painted");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void logFirstPaint(QWidget& window) {
    if (!lcStartup().isDebugEnabled()) return;
    window.installEventFilter(new FirstPaint(&window));
}

}  // namespace kestrin
