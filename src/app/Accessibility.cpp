#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <vector>

namespace kestrin {

namespace {

const char* const captionProperty = "kestrinCaption";
const char* const countProperty = "kestrinMessageCount";
const char* const windowProperty = "kestrinMainWindow";

// A label whose spoken name is built from its current text when it is asked for, so every
// later setText is read right without the machine code knowing about screen readers.
class LabelValue : public QAccessibleWidget {
  public:
    explicit LabelValue(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(object());
        if (t == QAccessible::Name) {
            if (label->property(countProperty).toBool()) {
                bool isNumber = false;
                const int n = label->text().toInt(&isNumber);
                if (!isNumber) return label->text();
                return n == 1 ? QCoreApplication::translate("Accessibility", "1 message waiting")
                              : QCoreApplication::translate("Accessibility", "%1 messages waiting")
                                    .arg(n);
            }
            const QString caption = label->property(captionProperty).toString();
            return label->text().isEmpty() ? caption
                                           : caption + QStringLiteral(": ") + label->text();
        }
        if (t == QAccessible::Value) return label->text();
        return QAccessibleWidget::text(t);
    }
};

// A top-level window: it reads as a window named by its title (a plain QWidget reads as a
// nameless client area).
class MainWindow : public QAccessibleWidget {
  public:
    explicit MainWindow(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* kestrinInterfaces(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (object->property(windowProperty).toBool())
        return new MainWindow(static_cast<QWidget*>(object));
    auto* label = qobject_cast<QLabel*>(object);
    if (label &&
        (label->property(countProperty).toBool() || label->property(captionProperty).isValid()))
        return new LabelValue(label);
    return nullptr;
}

QString withoutAccessKey(QString caption) {
    caption.remove(QLatin1Char('&'));
    return caption;
}

void installInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(kestrinInterfaces);
        return true;
    }();
    (void)installed;
}

}  // namespace

void describeWindow(QWidget& window) {
    installInterfaces();
    window.setProperty(windowProperty, true);
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(&window))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

void describeMainWindow(QWidget& window, QLabel& count,
                        std::initializer_list<std::pair<QLabel*, const QLabel*>> captionedValues) {
    installInterfaces();
    window.setProperty(windowProperty, true);
    count.setProperty(countProperty, true);
    count.setAccessibleDescription(QCoreApplication::translate(
        "Accessibility", "The number of messages waiting to be played"));
    for (const auto& [value, caption] : captionedValues)
        value->setProperty(captionProperty, withoutAccessKey(caption->text()));

    // An interface made before the marks were set (a label's first text announces itself
    // while a screen reader listens) is the plain one: drop it, so the next asks get ours.
    std::vector<QObject*> marked{&window, &count};
    for (const auto& [value, caption] : captionedValues) marked.push_back(value);
    for (QObject* object : marked)
        if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(object))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

}  // namespace kestrin
